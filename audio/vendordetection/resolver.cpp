#include "audio/vendordetection/resolver.h"

#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointproperties.h"
#include "audio/vendordetection/brands.h"
#include "audio/vendordetection/patternlist.h"
#include "common/comptr.h"
#include "common/errorcodes.h"
#include "common/propvariant.h"
#include "common/report.h"

#include <mmdeviceapi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace VendorDetection {
namespace {

constexpr const char* kFetchFunction = "VendorDetection::Resolver::FetchDevices";

int ReportFetchFailure(const char* call, HRESULT hr)
{
    return Common::ReportError(kFetchFunction, Common::SystemError, L"%S returned 0x%08X (%s)", call,
                               static_cast<unsigned>(hr), Common::HResultText(hr));
}

// The brand property's text; empty when the store or the value cannot be read or the value
// is no text.
std::wstring ReadBrand(IMMDevice* device)
{
    Common::UniquePropVariant value;
    if (FAILED(GetDeviceProperty(device, kBrandPropertyKey, value.Put())))
        return {};
    if (value.Type() != VT_LPWSTR || value.Get().pwszVal == nullptr)
        return {};
    return value.Get().pwszVal;
}

struct FreeText {
    void operator()(wchar_t* text) const { free(text); }
};

} // namespace

Resolver::Resolver(std::span<const OemHardwareIdList> lists) : m_lists(lists) {}

VendorCode Resolver::Resolve()
{
    std::lock_guard<Common::CCriticalSection> lock(m_lock);
    if (m_state == kResolved)
        return m_vendorCode;
    if (m_state == kNothingFetched) {
        if (FetchDevices() != Common::NoError)
            return 0;
    }
    m_state = kFetched;
    if (m_devices.empty())
        return 0;

    m_state = kMatching;
    MatchBrandTable();
    if (m_state == kResolved)
        return m_vendorCode;
    for (const OemHardwareIdList& list : m_lists) {
        bool found = false;
        if (MatchDeviceList(list.ids, found) == Common::NoError && found) {
            m_vendorCode = list.vendorCode;
            break;
        }
    }
    m_state = kResolved;
    return m_vendorCode;
}

int Resolver::FetchDevices()
{
    std::lock_guard<Common::CCriticalSection> lock(m_lock);
    ComInitGuard com(CoInitialize(nullptr));

    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.PutVoid());
    if (FAILED(hr)) {
        return ReportFetchFailure("enumerator.CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, "
                                  "(CLSCTX_INPROC_SERVER| CLSCTX_INPROC_HANDLER| CLSCTX_LOCAL_SERVER| "
                                  "CLSCTX_REMOTE_SERVER))",
                                  hr);
    }
    Common::ComPtr<IMMDeviceCollection> collection;
    hr = enumerator->EnumAudioEndpoints(eRender, DEVICE_STATEMASK_ALL, collection.Put());
    if (FAILED(hr))
        return ReportFetchFailure("enumerator->EnumAudioEndpoints(eRender, 0x0000000f, &collection)", hr);
    UINT count = 0;
    hr = collection->GetCount(&count);
    if (FAILED(hr))
        return ReportFetchFailure("collection->GetCount(&nDeviceCount)", hr);

    // Built aside and swapped in, so that an exception leaves the previous list whole.
    std::vector<DeviceRecord> devices;
    for (UINT index = 0; index < count; ++index) {
        Common::ComPtr<IMMDevice> device;
        collection->Item(index, device.Put());
        if (!device)
            continue;
        // A form factor that cannot be read counts as unknown, as in the default-device
        // decision.
        UINT32 formFactor = UnknownFormFactor;
        GetEndpointFormFactor(device.Get(), &formFactor);
        if (formFactor == UnknownFormFactor)
            continue;
        std::wstring brand = ReadBrand(device.Get());
        wchar_t* text = nullptr;
        hr = GetDeviceStringProperty(device.Get(), &text);
        std::unique_ptr<wchar_t, FreeText> hardwareId(text);
        if (FAILED(hr) || !hardwareId)
            continue;
        devices.push_back({hardwareId.get(), std::move(brand)});
    }
    m_devices.swap(devices);
    return Common::NoError;
}

void Resolver::MatchBrandTable()
{
    std::lock_guard<Common::CCriticalSection> lock(m_lock);
    for (const DeviceRecord& device : m_devices) {
        m_vendorCode = VendorCodeOfBrand(device.brand);
        if (m_vendorCode != 0) {
            m_state = kResolved;
            return;
        }
    }
}

int Resolver::MatchDeviceList(const wchar_t* list, bool& found)
{
    if (list == nullptr)
        return Common::NoError;
    std::lock_guard<Common::CCriticalSection> lock(m_lock);
    std::vector<std::wstring> hardwareIds;
    hardwareIds.reserve(m_devices.size());
    for (const DeviceRecord& device : m_devices)
        hardwareIds.push_back(device.hardwareId);
    if (AnyPieceOccurs(list, std::move(hardwareIds)))
        found = true;
    return Common::NoError;
}

Resolver::State Resolver::CurrentState()
{
    std::lock_guard<Common::CCriticalSection> lock(m_lock);
    return m_state;
}

std::vector<DeviceRecord> Resolver::Devices()
{
    std::lock_guard<Common::CCriticalSection> lock(m_lock);
    return m_devices;
}

} // namespace VendorDetection
