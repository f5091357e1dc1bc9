#pragma once

#include <windows.h>

#include <propidl.h>
#include <wtypes.h>

#include <cstdint>

// Missing from this toolchain's headers; the platform's value.
#ifndef E_BOUNDS
#define E_BOUNDS _HRESULT_TYPEDEF_(0x8000000BL)
#endif

namespace Torvane {

// The sibling library of the product that answers the product-information keys, and its
// export: fills value (the caller clears it) and returns an HRESULT.
inline constexpr const wchar_t* kProductInfoLibraryName = L"ProductInfo.dll";
inline constexpr const char* kProductInfoExportName = "GetTorvaneProductInfo";
using GetTorvaneProductInfoFn = HRESULT(STDAPICALLTYPE*)(const PROPERTYKEY* key, DWORD flags, PROPVARIANT* value);

struct ProductInfoResult {
    // The interned text: valid and unchanged until this library unloads, so callers may
    // keep the pointer. Null only when the lookup failed and no default was given.
    const wchar_t* value;
    int error;  // Common::ErrorCode; 0 when the library answered with a text
};

// Looks key (property id 0) up in ProductInfo.dll. Never fails hard: on any failure it
// reports the error (E_NOTIMPL, error 20, is not reported) and gives the default. Equal
// texts give the same pointer. Any thread.
ProductInfoResult GetProductInfoEntry(const GUID& key, const wchar_t* defaultValue);

// Calls the library's export, found and loaded through CLibraryLoader; E_FAIL when the
// library or its export cannot be had. The library is searched for and its export looked
// up on every call; only the load is cached.
HRESULT CallProductInfoLibrary(const PROPERTYKEY& key, uint32_t flags, PROPVARIANT* value);

} // namespace Torvane
