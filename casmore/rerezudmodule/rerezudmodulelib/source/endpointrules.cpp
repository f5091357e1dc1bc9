#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointrules.h"

#include "audio/endpoints/endpointkeys.h"
#include "audio/endpoints/endpointproperties.h"
#include "audio/endpoints/productkeys.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/idlist.h"
#include "common/comptr.h"
#include "common/propvariant.h"

#include <cwctype>
#include <vector>

namespace Rerezud {

namespace {

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool ContainsIgnoringCase(const std::wstring& text, const wchar_t* part)
{
    return Lower(text).find(Lower(part)) != std::wstring::npos;
}

// The hardware-id half of both exclusion tests.
bool HasExcludedHardwareId(const std::wstring& hardwareId)
{
    if (ContainsIgnoringCase(hardwareId, L"ven_10ec") || ContainsIgnoringCase(hardwareId, L"rev_10ec"))
        return true;
    std::vector<std::wstring> usbIds;
    SplitIdList(kExcludedUsbIds, usbIds);
    return FindFirstContainedId(hardwareId, usbIds) >= 0;
}

// The exclusion property, when it is present as a VT_UI4.
bool ReadExclusionValue(const wchar_t* endpointId, ULONG* value)
{
    if (endpointId == nullptr)
        return false;
    Common::UniquePropVariant read;
    if (GetDevicePropertyById(endpointId, ExclusionPropertyKey, read.Put()) != S_OK || read.Type() != VT_UI4)
        return false;
    *value = read.Get().ulVal;
    return true;
}

} // namespace

HRESULT GetEndpointDataFlow(IMMDevice* endpoint, EDataFlow* flow)
{
    if (endpoint == nullptr || flow == nullptr)
        return E_POINTER;
    Common::ComPtr<IMMEndpoint> mmEndpoint;
    HRESULT hr = endpoint->QueryInterface(__uuidof(IMMEndpoint), mmEndpoint.PutVoid());
    if (FAILED(hr))
        return hr;
    EDataFlow read = eAll;
    hr = mmEndpoint->GetDataFlow(&read);
    if (FAILED(hr))
        return hr;
    *flow = read;
    return S_OK;
}

bool IsMirroringEndpoint(const wchar_t* endpointId)
{
    if (endpointId == nullptr)
        return false;
    Common::UniquePropVariant name;
    if (GetDevicePropertyById(endpointId, kAdapterNameKey, name.Put()) != S_OK || name.Type() != VT_LPWSTR ||
        name.Get().pwszVal == nullptr)
        return false;
    return ContainsIgnoringCase(name.Get().pwszVal, L"Quellan mirroring");
}

bool IsExcludedEndpoint(const std::wstring& hardwareId, const wchar_t* endpointId)
{
    if (HasExcludedHardwareId(hardwareId))
        return true;
    ULONG value = 0;
    return ReadExclusionValue(endpointId, &value) && value > 0;
}

bool IsExcludedCaptureEndpoint(const std::wstring& hardwareId, const wchar_t* endpointId)
{
    if (HasExcludedHardwareId(hardwareId))
        return true;
    ULONG value = 0;
    return ReadExclusionValue(endpointId, &value) && value == 1;
}

} // namespace Rerezud
