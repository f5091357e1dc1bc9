#pragma once

#include <windows.h>

#include <mmdeviceapi.h>
#include <propidl.h>

// Endpoint property access. These functions report nothing (the caller does), keep no
// state and expect COM to be initialised on the calling thread; any thread may call them.
// A PROPVARIANT they fill belongs to the caller (PropVariantClear).

// Writes one value into the endpoint's effects store (fxStore true) or device store through
// a policy-configuration object made for this call. E_POINTER for a null id or value;
// otherwise the failing HRESULT, or 1 when the value written is VT_EMPTY, else 0.
HRESULT SetEndpointFxProperty(const wchar_t* endpointId, bool fxStore, const PROPERTYKEY& key,
                              const PROPVARIANT* value);

// Reads one value from the device's property store. E_POINTER for a null device or value;
// a failing HRESULT of opening or reading; 1 when the value is VT_EMPTY (absent or empty),
// else 0.
HRESULT GetDeviceProperty(IMMDevice* device, const PROPERTYKEY& key, PROPVARIANT* value);

// Opens the endpoint by id with a new enumerator, then GetDeviceProperty. An id that opens
// no endpoint gives the enumerator's failure and leaves the value untouched.
HRESULT GetDevicePropertyById(const wchar_t* endpointId, const PROPERTYKEY& key, PROPVARIANT* value);

// The endpoint's form factor: 0 with the output set when the property is a VT_UI4; a
// failing HRESULT of the store, or E_UNEXPECTED for any other type (VT_EMPTY included),
// leaves the output untouched, so callers preset it.
HRESULT GetEndpointFormFactor(IMMDevice* device, UINT32* formFactor);

// The device string: the text of the device-string key 39 when it is a string, otherwise
// that of key 2. The output is a copy made with _wcsdup, released by the caller with free().
// 0 with a text; a failing HRESULT with the output untouched; otherwise a null output with
// 1 when key 2 is VT_EMPTY and 0 when it has another type. A success can thus come with a
// null output: test it before use. E_OUTOFMEMORY when the copy cannot be made.
HRESULT GetDeviceStringProperty(IMMDevice* device, wchar_t** text);
