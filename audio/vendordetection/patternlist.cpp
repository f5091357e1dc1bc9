#include "audio/vendordetection/patternlist.h"

#include <locale>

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
    // Blanks as the regular-expression class \s knows them: the ctype facet's spaces.
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
    const auto isBlank = [&ctype](wchar_t c) { return ctype.is(std::ctype_base::space, c); };
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (;;) {
        const size_t bar = list.find(L'|', start);
        size_t end = bar == std::wstring::npos ? list.size() : bar;
        // Only the blanks next to a separator belong to it.
        if (start != 0)
            while (start < end && isBlank(list[start]))
                ++start;
        if (bar != std::wstring::npos)
            while (end > start && isBlank(list[end - 1]))
                --end;
        if (end > start)
            pieces.push_back(list.substr(start, end - start));
        if (bar == std::wstring::npos)
            return pieces;
        start = bar + 1;
    }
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
