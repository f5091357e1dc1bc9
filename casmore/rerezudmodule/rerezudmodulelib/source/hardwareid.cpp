#include "casmore/rerezudmodule/rerezudmodulelib/source/hardwareid.h"

namespace Rerezud {
namespace {

bool IsAsciiLetterOrDigit(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// [a-zA-Z{}0-9.]
bool InFirstComponent(wchar_t c)
{
    return IsAsciiLetterOrDigit(c) || c == L'{' || c == L'}' || c == L'.';
}

// [a-zA-Z0-9&_{}-]
bool InSecondComponent(wchar_t c)
{
    return IsAsciiLetterOrDigit(c) || c == L'&' || c == L'_' || c == L'{' || c == L'}' || c == L'-';
}

bool IsRevisionCharacter(wchar_t c)
{
    return c == L'_' || (c >= L'0' && c <= L'9');
}

} // namespace

// The matches of "^[a-zA-Z\{\}0-9\.]+\\([a-zA-Z0-9&_\{\}-]+(?=\\))" and then of
// "(.+)&REV[_0-9]{4,}" in its group, found without the regular-expression library (it is
// asked once per endpoint at every initialisation). Neither component class holds the
// backslash, so each component runs to the next one.
std::wstring ShortenHardwareId(const std::wstring& hardwareId)
{
    const size_t size = hardwareId.size();
    size_t first = 0;
    while (first < size && InFirstComponent(hardwareId[first]))
        ++first;
    if (first == 0 || first == size || hardwareId[first] != L'\\')
        return hardwareId;
    size_t end = first + 1;
    while (end < size && InSecondComponent(hardwareId[end]))
        ++end;
    if (end == first + 1 || end == size || hardwareId[end] != L'\\')
        return hardwareId;
    const std::wstring second = hardwareId.substr(first + 1, end - first - 1);
    // Greedy: the cut is at the last "&REV" with a character before it and four or more
    // of "_" and digits after it.
    for (size_t at = second.rfind(L"&REV"); at != std::wstring::npos && at > 0; at = second.rfind(L"&REV", at - 1)) {
        size_t digits = 0;
        while (at + 4 + digits < second.size() && IsRevisionCharacter(second[at + 4 + digits]))
            ++digits;
        if (digits >= 4)
            return second.substr(0, at);
    }
    return second;
}

} // namespace Rerezud
