#pragma once

#include <guiddef.h>

namespace Torvane {

// Keys of the values that the product-information library answers (property id 0 of
// these format ids), with the value the module goes on with when it cannot be had.
// ProductInfo.dll answers the same GUIDs: they must not change.

// {A0D15A60-C71C-4F9F-A06A-2D532F23F2B5}
inline constexpr GUID kProductIdKey = {0xa0d15a60, 0xc71c, 0x4f9f, {0xa0, 0x6a, 0x2d, 0x53, 0x2f, 0x23, 0xf2, 0xb5}};
inline constexpr const wchar_t* kDefaultProductId = L"Torvane.Quellan";

// {B41D26C7-39FA-426D-B902-FC03495E2C18}
inline constexpr GUID kCrashReportChannelKey = {0xb41d26c7, 0x39fa, 0x426d, {0xb9, 0x02, 0xfc, 0x03, 0x49, 0x5e, 0x2c, 0x18}};
inline constexpr const wchar_t* kDefaultCrashReportChannel = L"QuellanSvcScheduledIPC";

} // namespace Torvane
