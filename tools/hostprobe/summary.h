#pragma once

#include "tools/hostprobe/wineendpoints.h"

#include <vector>

namespace HostProbe {

// What the module left behind: its two list files, and per endpoint the values it set
// through the policy-config class, read back from Wine's store.
void PrintListFiles();
void PrintValuesSet(const std::vector<Endpoint>& endpoints);

} // namespace HostProbe
