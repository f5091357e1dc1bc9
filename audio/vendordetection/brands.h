#pragma once

#include "audio/vendordetection/vendorfeatures.h"

#include <windows.h>

#include <wtypes.h>

#include <string>

namespace VendorDetection {

// The endpoint property that names the PC brand (VT_LPWSTR), in a property set of the
// product's own.
inline constexpr PROPERTYKEY kBrandPropertyKey = {
    {0xA05853CE, 0x4328, 0x4E5E, {0x91, 0xBF, 0x74, 0xD7, 0x5F, 0x77, 0xD6, 0xB2}}, 0};

// The code of the brand table's first row whose name equals brand as a whole, without
// regard to case; 0 when none does (the empty text included).
VendorCode VendorCodeOfBrand(const std::wstring& brand);

} // namespace VendorDetection
