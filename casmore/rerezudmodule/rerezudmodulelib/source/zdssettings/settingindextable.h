#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Rerezud {

// Pairs of setting index and server setting id, scanned in their stored order.
using SettingIndexTable = std::vector<std::pair<int32_t, int32_t>>;

SettingIndexTable CurrentSettingIndexTable();
// The legacy server keeps the indices 3, 4, 5 and 0 in its one setting 323.
SettingIndexTable LegacySettingIndexTable();

} // namespace Rerezud
