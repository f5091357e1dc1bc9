#include "casmore/rerezudmodule/rerezudmodulelib/source/hardwareid.h"

#include <regex>

namespace Rerezud {

std::wstring ShortenHardwareId(const std::wstring& hardwareId)
{
    // The look-ahead insists on a backslash right behind the second component.
    static const std::wregex component(LR"(^[a-zA-Z\{\}0-9\.]+\\([a-zA-Z0-9&_\{\}-]+(?=\\)))");
    // Greedy: everything from the last "&REV" with four or more of "_" and digits is dropped.
    static const std::wregex revision(LR"((.+)&REV[_0-9]{4,})");
    std::wsmatch match;
    if (!std::regex_search(hardwareId, match, component))
        return hardwareId;
    const std::wstring second = match[1].str();
    if (std::regex_search(second, match, revision))
        return match[1].str();
    return second;
}

} // namespace Rerezud
