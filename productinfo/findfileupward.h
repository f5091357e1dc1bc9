#pragma once

#include <string>

namespace Torvane {

// The full path of the first regular file called name in folder or in one of the folders
// above it, up to and including the root of its volume; empty when there is none. A
// folder of that name does not count and the search goes on past it; a candidate whose
// state cannot be read is passed over. folder must be absolute: a relative one would
// make the search depend on the current directory, so it finds nothing.
std::wstring FindFileUpward(const std::wstring& folder, const std::wstring& name);

} // namespace Torvane
