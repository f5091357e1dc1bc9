#include "casmore/rerezudmodule/rerezudmodulelib/source/infcount.h"

#include <filesystem>
#include <regex>
#include <system_error>

namespace Rerezud {

int64_t CountInfFiles()
{
    // The fixed path, not one derived from the Windows folder.
    static const std::filesystem::path folder(L"C:\\Windows\\INF");
    static const std::wregex infName(LR"([^\.]+\.inf)");
    int64_t count = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!std::filesystem::is_regular_file(it->path(), typeError) || typeError)
            continue;
        if (std::regex_search(it->path().filename().wstring(), infName))
            ++count;
    }
    return count;
}

} // namespace Rerezud
