#include "audio/endpoints/cominitguard.h"
#include "audio/endpoints/endpointclass.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointlists.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointrules.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/hardwareid.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/infcount.h"
#include "common/comptr.h"
#include "common/log.h"
#include "common/report.h"
#include "common/uniqueresource.h"

#include <cwchar>

namespace Rerezud {

namespace {

constexpr const char kCategory[] = "Torvane";

void LogEvent(const char* name)
{
    Common::LogA(4, kCategory, "Rerezud::CDaemonModule::OnMMDeviceEvent\t%s", name);
}

// Whether "Audiosrv" runs; failures are reported and count as "no".
bool AudioServiceRunning()
{
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (manager == nullptr) {
        Common::ReportError("Rerezud::CDaemonModule::GetAudioServiceStatus", Common::CannotOpen, nullptr);
        return false;
    }
    DWORD state = 0;
    return CDaemonModule::GetAudioServiceStatus(state, manager) == 0 && state == SERVICE_RUNNING;
}

} // namespace

HRESULT CDaemonModule::OpenEndpoint(const wchar_t* endpointId, Common::ComPtr<IMMDevice>& endpoint)
{
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.PutVoid());
    if (SUCCEEDED(hr))
        hr = enumerator->GetDevice(endpointId, endpoint.Put());
    return hr;
}

int CDaemonModule::IdentifyAudioDevices()
{
    ComInitGuard com(CoInitialize(nullptr));
    const VendorDetection::VendorCode vendorCode = m_vendorResolver.Resolve();
    bool suppressCapture = vendorCode == 6;
    m_capturePopupSuppressed = suppressCapture;

    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.PutVoid());
    Common::ComPtr<IMMDeviceCollection> endpoints;
    if (SUCCEEDED(hr))
        hr = enumerator->EnumAudioEndpoints(eAll, DEVICE_STATEMASK_ALL, endpoints.Put());
    if (FAILED(hr))
        return Common::ReportError("Rerezud::CDaemonModule::IdentifyAudioDevices", Common::SystemError,
                                   L"%S returned 0x%08X (%s)", "CoCreateInstance(MMDeviceEnumerator)",
                                   static_cast<unsigned>(hr), Common::HResultText(hr));

    UINT count = 0;
    if (FAILED(endpoints->GetCount(&count)))
        count = 0;
    for (UINT i = 0; i < count; ++i) {
        Common::ComPtr<IMMDevice> endpoint;
        Common::UniqueCoTaskMemString id;
        if (FAILED(endpoints->Item(i, endpoint.Put())) || !endpoint || FAILED(endpoint->GetId(id.Put())) || !id)
            continue;
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_knownEndpoints.insert(id.Get());
        }
        std::wstring hardwareId;
        if (GetDeviceHWID(id.Get(), hardwareId) != 0)
            hardwareId.clear();
        InstallDevice(vendorCode, hardwareId);
        if (suppressCapture) {
            EDataFlow flow = eAll;
            if (FAILED(GetEndpointDataFlow(endpoint.Get(), &flow)) || flow != eRender)
                suppressCapture = !IsExcludedCaptureEndpoint(hardwareId, id.Get());
            m_capturePopupSuppressed = suppressCapture;
        }
    }

    if (m_smartPresets.IsEnabled()) {
        Common::ComPtr<IMMDevice> endpoint;
        if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, endpoint.Put()))) {
            Common::UniqueCoTaskMemString id;
            std::lock_guard<std::mutex> lock(m_presetMutex);
            if (SUCCEEDED(endpoint->GetId(id.Put())) && id)
                m_defaultRenderEndpoint = id.Get();
            m_smartPresets.ApplyPreset(ClassifyEndpoint(endpoint.Get()));
        }
    }
    return 0;
}

void CDaemonModule::OnMMDeviceEvent(const MMDeviceEvent& event)
{
    try {
        switch (event.kind) {
        case kEvt_DeviceStateChanged:
            OnDeviceStateChanged(event.stateChanged.newState, event.stateChanged.deviceId);
            break;
        case kEvt_DeviceAdded:
            LogEvent("kEvt_DeviceAdded");
            OnDeviceAdded(event.added.deviceId);
            break;
        case kEvt_DeviceRemoved:
            LogEvent("kEvt_DeviceRemoved");
            OnDeviceRemoved(event.removed.deviceId);
            break;
        case kEvt_DefaultDeviceChanged:
            LogEvent("kEvt_DefaultDeviceChanged");
            if (event.defaultChanged.role == eConsole)
                OnDefaultDeviceChanged(event.defaultChanged.flow, event.defaultChanged.deviceId);
            break;
        case kEvt_PropertyValueChanged:
            LogEvent("kEvt_PropertyValueChanged");
            OnPropertyValueChanged(event.propertyChanged.deviceId, event.propertyChanged.key);
            break;
        default:
            break;
        }
    } catch (...) {
        m_crashReporter.ReportCurrentException();
    }
}

void CDaemonModule::MarkPending(const wchar_t* endpointId)
{
    const int64_t now = Now();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingEndpoints.insert(endpointId);
    m_addedTimes[endpointId] = now;
}

void CDaemonModule::OnDeviceStateChanged(DWORD newState, const wchar_t* endpointId)
{
    if (endpointId == nullptr || newState != DEVICE_STATE_ACTIVE)
        return;
    ComInitGuard com(CoInitialize(nullptr));
    Common::ComPtr<IMMDevice> endpoint;
    EDataFlow flow = eRender;
    if (FAILED(OpenEndpoint(endpointId, endpoint)) || FAILED(GetEndpointDataFlow(endpoint.Get(), &flow)))
        return;
    std::wstring hardwareId;
    if (GetDeviceHWID(endpointId, hardwareId) != 0)
        return;
    // The lists go only while no event can arrive (Uninitialize unregisters first); they
    // are missing when their creation failed.
    if (!m_endpointLists || m_endpointLists->IsListed(ShortenHardwareId(hardwareId), flow))
        return;
    MarkPending(endpointId);
}

void CDaemonModule::OnDeviceAdded(const wchar_t* endpointId)
{
    if (endpointId == nullptr || *endpointId == L'\0' || !AudioServiceRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!m_knownEndpoints.insert(endpointId).second)
            return;
    }
    const int64_t count = CountInfFiles();
    {
        // Two endpoints added at once on two threads must not both see the old count and
        // start two periods.
        std::lock_guard<std::mutex> lock(m_quietMutex);
        if (m_quietPeriod.Active())
            return;
        if (count != m_infCount) {
            m_infCount = count;
            m_quietPeriod.Start();
            return;
        }
    }
    MarkPending(endpointId);
}

void CDaemonModule::OnDeviceRemoved(const wchar_t* endpointId)
{
    if (!AudioServiceRunning() || endpointId == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_knownEndpoints.erase(endpointId);
}

void CDaemonModule::OnPropertyValueChanged(const wchar_t* endpointId, const PROPERTYKEY& key)
{
    if (endpointId == nullptr || !m_smartPresets.IsEnabled() || !IsClassificationPropertyKey(key))
        return;
    // Compared and classified under the preset mutex: a default change on another thread
    // waits, so this preset cannot land after that endpoint's.
    std::lock_guard<std::mutex> lock(m_presetMutex);
    if (m_defaultRenderEndpoint != endpointId)
        return;
    m_smartPresets.ApplyPreset(ClassifyEndpointById(endpointId));
}

} // namespace Rerezud
