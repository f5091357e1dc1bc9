#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointtype.h"

#include "audio/apoinjection/apoinjector.h"
#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointclass.h"
#include "audio/endpoints/endpointproperties.h"
#include "audio/endpoints/productkeys.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointapos.h"
#include "common/comptr.h"
#include "common/errorcodes.h"
#include "common/propvariant.h"
#include "common/report.h"
#include "common/uniqueresource.h"

#include <mmdeviceapi.h>

namespace Rerezud {

namespace {

// The endpoint's id as the opened endpoint gives it; null when it cannot be opened.
Common::UniqueCoTaskMemString OpenedEndpointId(const wchar_t* endpointId)
{
    Common::UniqueCoTaskMemString id;
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                enumerator.PutVoid())))
        return id;
    Common::ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDevice(endpointId, device.Put())) || !device)
        return id;
    if (FAILED(device->GetId(id.Put())))
        id.Reset();
    return id;
}

void WriteUInt(const char* function, const wchar_t* endpointId, bool fxStore, const PROPERTYKEY& key, ULONG value)
{
    Common::UniquePropVariant v;
    v.Address()->vt = VT_UI4;
    v.Address()->ulVal = value;
    HRESULT hr = SetEndpointFxProperty(endpointId, fxStore, key, &v.Get());
    if (FAILED(hr))
        Common::ReportError(function, Common::CannotWrite, L"%S returned 0x%08X (%s)", "SetEndpointFxProperty",
                            static_cast<unsigned>(hr), Common::HResultText(hr));
}

void MarkConfigured(const char* function, const wchar_t* endpointId)
{
    WriteUInt(function, endpointId, false, EndpointConfiguredKey, 1);
}

} // namespace

bool ApplyEndpointType(const wchar_t* endpointId, int flow, const std::wstring& type, bool settingsKeyFlag)
{
    if (endpointId == nullptr)
        return false;
    // The injector needs COM too; the decision's thread normally has it already, and then
    // this only nests.
    ComInitGuard com(CoInitialize(nullptr));
    EndpointApoSet apos;
    if (GetEndpointApoSet(flow, settingsKeyFlag, apos) != 0)
        return false;
    ApoInjection::CApoInjector injector;
    if (IsApoSetInstalled(injector, endpointId, apos))
        return false;
    // A failed installation has been reported by the injector and does not cost the
    // endpoint its type and flag; it leaves the endpoint not installed, so the next
    // application finishes it.
    InstallApoSet(injector, endpointId, apos);
    if (flow == eCapture) {
        if (auto id = OpenedEndpointId(endpointId))
            MarkConfigured("Rerezud::ApplyEndpointType", id.Get());
        return true;
    }
    SetEndpointTypeProperties(endpointId, type);
    return true;
}

void SetEndpointTypeProperties(const wchar_t* endpointId, const std::wstring& type)
{
    static constexpr char kFunction[] = "Rerezud::SetEndpointTypeProperties";
    auto found = DeviceTypeByName.find(type);
    if (found == DeviceTypeByName.end() || endpointId == nullptr)
        return;
    ComInitGuard com(CoInitialize(nullptr));
    auto id = OpenedEndpointId(endpointId);
    if (!id)
        return;
    WriteUInt(kFunction, id.Get(), true, DeviceTypePropertyKey, found->second);
    MarkConfigured(kFunction, id.Get());
}

} // namespace Rerezud
