#pragma once

#include <windows.h>

#include <wtypes.h>

// Endpoint property keys of the product's own. Their format ids are the product's and stay
// fixed: endpoints keep these values across restarts and product versions.

// The product's device type (VT_UI4, a DeviceType) in the endpoint's effects store.
inline constexpr PROPERTYKEY DeviceTypePropertyKey = {
    {0x6475B411, 0xCEF8, 0x4EE2, {0x9A, 0xCA, 0x3A, 0xDB, 0xAD, 0x4B, 0xC9, 0x6F}}, 0};

// Flags in the effects store, each set when its value is VT_UI4 1; the ids that
// classification reads are in endpointclass.h.
inline constexpr GUID FxFlagPropertySet = {0x4D61BB44, 0xE94D, 0x4BE7, {0x9B, 0xF0, 0x71, 0xCD, 0xD6, 0x6A, 0x9C, 0x8A}};

// Marks an endpoint the product must leave alone (VT_UI4); only read by this library.
inline constexpr PROPERTYKEY ExclusionPropertyKey = {
    {0x23DA94FD, 0xE390, 0x4CCF, {0x84, 0xBE, 0x4D, 0xAD, 0xDB, 0x04, 0x13, 0x24}}, 0};
