#pragma once

#include <windows.h>

#include <mmdeviceapi.h>

#include <string>

namespace Rerezud {

// Tests on one endpoint. They report nothing and expect COM to be initialised on the
// calling thread; any thread may call them. A failure to reach the endpoint or its
// property counts as "no".

// USB ids of devices the product must leave alone, matched case-sensitively in the
// hardware id.
inline constexpr wchar_t kExcludedUsbIds[] = L"VID_2E7A&PID_0101|VID_2E7A&PID_0102|VID_2E7A&PID_0201|VID_2E7A&PID_0202";
static_assert(sizeof(kExcludedUsbIds) / sizeof(wchar_t) - 1 == 71);

// The endpoint's data flow through IMMEndpoint: 0 with the flow set, or the failing
// HRESULT with the flow untouched.
HRESULT GetEndpointDataFlow(IMMDevice* endpoint, EDataFlow* flow);

// Whether the endpoint's adapter name holds "Quellan mirroring" (any case).
bool IsMirroringEndpoint(const wchar_t* endpointId);

// Whether the default-device decision must leave the endpoint alone: a Realtek codec in
// the hardware id ("ven_10ec" or "rev_10ec", any case), an excluded USB id, or an
// exclusion property above 0. A null endpoint id skips the property.
bool IsExcludedEndpoint(const std::wstring& hardwareId, const wchar_t* endpointId);

// The same, but the exclusion property must be exactly 1; used for capture endpoints at
// identification.
bool IsExcludedCaptureEndpoint(const std::wstring& hardwareId, const wchar_t* endpointId);

} // namespace Rerezud
