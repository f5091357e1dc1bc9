#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointline.h"

#include <regex>

namespace {

// "." of the ECMAScript grammar matches anything but these.
bool IsLineTerminator(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == L'\u2028' || c == L'\u2029';
}

// "\w" as the regular-expression library reads it.
bool IsWordCharacter(wchar_t c)
{
    static const std::regex_traits<wchar_t> traits;
    static const wchar_t kName[] = L"w";
    static const auto word = traits.lookup_classname(kName, kName + 1);
    return traits.isctype(c, word);
}

} // namespace

// The search for "(.+):(\w+)" done in one pass: the list files are writable by every
// signed-in user, and the regular-expression library needs stack and time that grow with
// the line. The first run of characters without a line terminator that holds a colon, at
// least one character into the run and followed by a word character, gives the match: the
// key runs from the start of the run to the last such colon (".+" is greedy), the value
// is the word characters after it.
std::pair<std::wstring, std::wstring> ParseEndpointLine(const std::wstring& line)
{
    const size_t size = line.size();
    for (size_t start = 0; start < size;) {
        size_t end = start;
        while (end < size && !IsLineTerminator(line[end]))
            ++end;
        for (size_t colon = end; colon-- > start + 1;) {
            if (line[colon] != L':' || colon + 1 >= size || !IsWordCharacter(line[colon + 1]))
                continue;
            size_t valueEnd = colon + 1;
            while (valueEnd < size && IsWordCharacter(line[valueEnd]))
                ++valueEnd;
            return {line.substr(start, colon - start), line.substr(colon + 1, valueEnd - colon - 1)};
        }
        start = end + 1;
    }
    return {};
}
