#include "casmore/rerezudmodule/rerezudmodulelib/source/createzdssettings.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettings.h"

namespace Rerezud {

std::unique_ptr<IZdsSettings> CreateZdsSettings(std::wstring clientName)
{
    std::unique_ptr<IZdsSettings> settings = CZdsSettings::ConstructCurrent(clientName);
    if (settings->IsConnected())
        return settings;
    settings.reset();
    settings = CZdsSettings::ConstructLegacy(clientName);
    if (settings->IsConnected())
        return settings;
    return nullptr;
}

} // namespace Rerezud
