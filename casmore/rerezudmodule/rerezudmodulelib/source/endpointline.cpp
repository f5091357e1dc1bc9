#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointline.h"

#include <regex>

std::pair<std::wstring, std::wstring> ParseEndpointLine(const std::wstring& line)
{
    static const std::wregex pattern(L"(.+):(\\w+)", std::regex_constants::ECMAScript);
    std::wsmatch match;
    if (!std::regex_search(line, match, pattern))
        return {};
    return {match[1].str(), match[2].str()};
}
