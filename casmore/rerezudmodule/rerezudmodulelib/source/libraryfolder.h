#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Rerezud {

// Longest library folder (drive and folder with the final separator) the module keeps.
constexpr size_t kMaxLibraryFolderLength = 257;

// The drive and folder of a module's full path, ending in its separator. Empty when the
// path names no folder or when the folder is longer than kMaxLibraryFolderLength: such a
// folder is never cut to fit, since a cut path could name another library.
std::wstring LibraryFolderOf(std::wstring_view modulePath);

// This library's folder, worked out on first use and kept for the process; empty when it
// can't be had (reported once, then). Any thread.
const std::wstring& OwnLibraryFolder();

} // namespace Rerezud
