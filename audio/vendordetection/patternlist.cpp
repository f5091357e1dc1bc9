#include "audio/vendordetection/patternlist.h"

#include <locale>
#include <regex>

namespace VendorDetection {
namespace {

std::wstring FoldCase(std::wstring text)
{
    if (!text.empty()) {
        const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
        ctype.tolower(text.data(), text.data() + text.size());
    }
    return text;
}

} // namespace

std::vector<std::wstring> SplitPatternList(const std::wstring& list)
{
    static const std::wregex separator(L"\\s*\\|\\s*", std::regex::ECMAScript);
    std::vector<std::wstring> pieces;
    for (std::wsregex_token_iterator it(list.begin(), list.end(), separator, -1), end; it != end; ++it) {
        if (it->length() != 0)
            pieces.push_back(it->str());
    }
    return pieces;
}

bool AnyPieceOccurs(const std::wstring& list, std::vector<std::wstring> texts)
{
    for (std::wstring& text : texts)
        text = FoldCase(std::move(text));
    for (std::wstring& piece : SplitPatternList(list)) {
        const std::wstring token = FoldCase(std::move(piece));
        for (const std::wstring& text : texts) {
            if (text.find(token) != std::wstring::npos)
                return true;
        }
    }
    return false;
}

} // namespace VendorDetection
