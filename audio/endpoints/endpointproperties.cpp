#include "audio/endpoints/endpointproperties.h"

#include "audio/endpoints/endpointkeys.h"
#include "common/comptr.h"
#include "common/propvariant.h"

#include <cstdlib>
#include <cwchar>

HRESULT GetDeviceProperty(IMMDevice* device, const PROPERTYKEY& key, PROPVARIANT* value)
{
    if (device == nullptr || value == nullptr)
        return E_POINTER;
    Common::ComPtr<IPropertyStore> store;
    HRESULT hr = device->OpenPropertyStore(STGM_READ, store.Put());
    if (FAILED(hr))
        return hr;
    hr = store->GetValue(key, value);
    if (FAILED(hr))
        return hr;
    return value->vt == VT_EMPTY ? 1 : 0;
}

HRESULT GetDevicePropertyById(const wchar_t* endpointId, const PROPERTYKEY& key, PROPVARIANT* value)
{
    if (endpointId == nullptr || value == nullptr)
        return E_POINTER;
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.PutVoid());
    if (FAILED(hr))
        return hr;
    Common::ComPtr<IMMDevice> device;
    hr = enumerator->GetDevice(endpointId, device.Put());
    if (FAILED(hr))
        return hr;
    return GetDeviceProperty(device.Get(), key, value);
}

HRESULT GetEndpointFormFactor(IMMDevice* device, UINT32* formFactor)
{
    if (device == nullptr || formFactor == nullptr)
        return E_POINTER;
    Common::UniquePropVariant value;
    HRESULT hr = GetDeviceProperty(device, kFormFactorKey, value.Put());
    if (FAILED(hr))
        return hr;
    if (value.Type() != VT_UI4)
        return E_UNEXPECTED;
    *formFactor = value.Get().ulVal;
    return S_OK;
}

namespace {

// A VT_LPWSTR may carry a null pointer; such a value holds no text.
bool HoldsText(const Common::UniquePropVariant& value)
{
    return value.Type() == VT_LPWSTR && value.Get().pwszVal != nullptr;
}

HRESULT CopyText(const Common::UniquePropVariant& value, wchar_t** text)
{
    wchar_t* copy = _wcsdup(value.Get().pwszVal);
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    *text = copy;
    return S_OK;
}

} // namespace

HRESULT GetDeviceStringProperty(IMMDevice* device, wchar_t** text)
{
    if (device == nullptr || text == nullptr)
        return E_POINTER;
    Common::UniquePropVariant value;
    // Each key is read through a store opened for it; a failure ends the search.
    for (const PROPERTYKEY& key : {kDeviceStringKey, kDeviceStringFallbackKey}) {
        HRESULT hr = GetDeviceProperty(device, key, value.Put());
        if (FAILED(hr))
            return hr;
        if (HoldsText(value))
            return CopyText(value, text);
    }
    *text = nullptr;
    return value.Type() == VT_EMPTY ? 1 : 0;
}
