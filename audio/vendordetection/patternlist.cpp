#include "audio/vendordetection/patternlist.h"

#include <locale>
#include <set>
#include <string_view>
#include <unordered_set>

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
    // A piece occurs where a text holds its first character and, from there, the piece:
    // each text is walked once, and only at those characters are the pieces of each length
    // looked up.
    std::vector<std::wstring> pieces = SplitPatternList(list);
    std::unordered_set<std::wstring_view> folded;
    std::set<size_t> lengths;
    std::wstring firsts;
    for (std::wstring& piece : pieces) {
        piece = FoldCase(std::move(piece));
        folded.insert(piece);
        lengths.insert(piece.size());
        if (firsts.find(piece.front()) == std::wstring::npos)
            firsts.push_back(piece.front());
    }
    for (std::wstring& text : texts) {
        text = FoldCase(std::move(text));
        const std::wstring_view view = text;
        for (size_t at = view.find_first_of(firsts); at != std::wstring_view::npos;
             at = view.find_first_of(firsts, at + 1)) {
            for (size_t length : lengths) {
                if (length > view.size() - at)
                    break;
                if (folded.count(view.substr(at, length)) != 0)
                    return true;
            }
        }
    }
    return false;
}

} // namespace VendorDetection
