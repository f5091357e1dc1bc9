#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace VendorDetection {

// The PC maker: 0 for none recognised, 1 to 19 for the brands of the brand table.
using VendorCode = uint16_t;

// What a maker's machines get from the launcher module.
enum VendorFeature : int16_t {
    kFeat_CaptureEndpoints = 0,       // capture endpoints take part in the default-device decision
    kFeat_SmartEntry = 1,             // the "Smart" settings entry is created or repaired
    kFeat_PresetsEnforced = 2,        // the preset controller stays enabled and applies presets
    kFeat_ImpulseResponseUpload = 3,  // the impulse-response database is uploaded
};

struct VendorFeatures {
    VendorFeatures() = default;
    VendorFeatures(VendorCode code, std::vector<int16_t> list) : vendorCode(code), features(std::move(list)) {}

    bool Has(int16_t feature) const;

    VendorCode vendorCode = 0;
    std::vector<int16_t> features;  // in the order of the table row
};

// A copy of the code's row of the feature table; {0, no features} for a code without a
// row, 0 included. The table is built on first use; any thread.
VendorFeatures GetVendorFeatures(VendorCode code);

} // namespace VendorDetection
