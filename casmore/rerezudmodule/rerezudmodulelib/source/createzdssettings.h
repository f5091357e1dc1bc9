#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/izdssettings.h"

#include <memory>
#include <string>

namespace Rerezud {

// Opens the settings client under the client name: the current server generation when it
// connects, else the legacy one; null when neither does. Nothing is reported. The calling
// thread must have a COM apartment that outlives the client.
std::unique_ptr<IZdsSettings> CreateZdsSettings(std::wstring clientName);

} // namespace Rerezud
