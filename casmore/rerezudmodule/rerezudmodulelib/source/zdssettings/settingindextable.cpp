#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/settingindextable.h"

namespace Rerezud {

SettingIndexTable CurrentSettingIndexTable()
{
    return {{1, 131}, {2, 130}, {3, 380}, {4, 381}, {5, 382}, {0, 383}};
}

SettingIndexTable LegacySettingIndexTable()
{
    return {{1, 131}, {2, 130}, {3, 323}, {4, 323}, {5, 323}, {0, 323}};
}

} // namespace Rerezud
