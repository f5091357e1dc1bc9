#pragma once

#include <windows.h>

#include <wtypes.h>

// Public Windows endpoint property keys that this library reads.

// PKEY_AudioEndpoint_FormFactor: VT_UI4, an EndpointFormFactor value.
inline constexpr PROPERTYKEY kFormFactorKey = {
    {0x1DA5D803, 0xD492, 0x4EDD, {0x8C, 0x23, 0xE0, 0xC0, 0xFF, 0xEE, 0x7F, 0x0E}}, 0};

// The device-string set: pid 39 holds the device path from which the hardware id is
// cut, pid 2 the older form of it; pid 6 the adapter name.
inline constexpr GUID kDeviceStringSet = {0xB3F8FA53, 0x0004, 0x438E, {0x90, 0x03, 0x51, 0xA4, 0x6E, 0x13, 0x9B, 0xFC}};
inline constexpr PROPERTYKEY kDeviceStringKey = {kDeviceStringSet, 39};
inline constexpr PROPERTYKEY kDeviceStringFallbackKey = {kDeviceStringSet, 2};
inline constexpr PROPERTYKEY kAdapterNameKey = {kDeviceStringSet, 6};
