#include "audio/endpoints/endpointproperties.h"
#include "audio/endpoints/policyconfig.h"
#include "common/comptr.h"

HRESULT SetEndpointFxProperty(const wchar_t* endpointId, bool fxStore, const PROPERTYKEY& key,
                              const PROPVARIANT* value)
{
    if (endpointId == nullptr || value == nullptr)
        return E_POINTER;
    Common::ComPtr<IPolicyConfig> policy;
    HRESULT hr = CoCreateInstance(kPolicyConfigClassId, nullptr, CLSCTX_ALL, kPolicyConfigInterfaceId,
                                  policy.PutVoid());
    if (FAILED(hr))
        return hr;
    hr = policy->SetPropertyValue(endpointId, fxStore ? TRUE : FALSE, key, value);
    if (FAILED(hr))
        return hr;
    return value->vt == VT_EMPTY ? 1 : 0;
}
