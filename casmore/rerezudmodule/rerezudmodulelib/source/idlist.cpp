#include "casmore/rerezudmodule/rerezudmodulelib/source/idlist.h"

namespace Rerezud {

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

} // namespace

void SplitIdList(const std::wstring& list, std::vector<std::wstring>& tokens)
{
    tokens.clear();
    std::wstring piece;
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == L'|') {
            if (!piece.empty())
                tokens.push_back(piece);
            piece.clear();
            continue;
        }
        wchar_t c = list[i];
        if (IsBlank(c))
            continue;
        piece += (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
}

int32_t FindFirstContainedId(const std::wstring& text, const std::vector<std::wstring>& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::wstring& token = tokens[i];
        if (token.size() > text.size())
            continue;
        if (token.empty() || text.find(token) != std::wstring::npos)
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace Rerezud
