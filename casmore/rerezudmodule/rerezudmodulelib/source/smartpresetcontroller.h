#pragma once

// TEMPORARY stand-in until the preset controller lands: never enabled, does nothing.
#include "audio/endpoints/endpointclass.h"
#include "audio/vendordetection/vendorfeatures.h"

#include <string>

namespace Rerezud {

class CSmartPresetController {
public:
    void Initialize(VendorDetection::VendorCode, std::wstring) {}
    void ApplyPreset(EndpointClass) {}
    bool IsEnabled() const { return false; }
    void CloseSettings() {}
};

} // namespace Rerezud
