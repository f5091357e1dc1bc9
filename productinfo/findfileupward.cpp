#include "productinfo/findfileupward.h"

#include <windows.h>

#include <filesystem>

namespace Torvane {

std::wstring FindFileUpward(const std::wstring& folder, const std::wstring& name)
{
    std::filesystem::path current(folder);
    if (name.empty() || !current.is_absolute())
        return {};
    for (;;) {
        const std::filesystem::path candidate = current / name;
        const DWORD attributes = GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return candidate.wstring();
        if (!current.has_relative_path())
            return {};  // the root has been searched
        std::filesystem::path parent = current.parent_path();
        if (parent == current)
            return {};
        current = std::move(parent);
    }
}

} // namespace Torvane
