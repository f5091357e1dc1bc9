#pragma once

#include <string>

namespace RzTest {

// Removes a file, or a folder with everything in it; a link to a folder goes, not what it
// points to. An entry that vanishes on the way (another process removed it first) counts
// as removed: this toolchain's std::filesystem::remove_all spins for ever on one. Whether
// nothing was left at the path when it returned: false when something could not be
// removed, also a folder that another removal of the same tree still had open. Any thread.
bool RemoveTree(const std::wstring& path);

} // namespace RzTest
