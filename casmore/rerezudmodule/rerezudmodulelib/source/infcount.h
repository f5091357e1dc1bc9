#pragma once

#include <cstdint>

namespace Rerezud {

// The number of driver INF files: regular files directly in C:\Windows\INF whose name holds
// "[^.]+\.inf" (case-sensitive, anywhere in the name, so "oem1.inf_loc" counts and
// "OEM1.INF" does not). A folder that cannot be read counts 0. Reports nothing; any thread.
int64_t CountInfFiles();

} // namespace Rerezud
