#include "daemon/mmdeviceeventsubscriber.h"

#include "common/deadline.h"
#include "common/processshutdown.h"
#include "common/report.h"

#include <utility>

namespace Daemon {
namespace {

// Longest wait of a destroyed subscriber for sink calls still running.
constexpr DWORD kDestroyWaitMs = 5000;
constexpr const char* kInitializeName = "Daemon::CMMDeviceEventSubscriber::Initialize";
constexpr CLSID kClsidMMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};

int ReportFailedCall(const char* operation, HRESULT hr)
{
    return Common::ReportError(kInitializeName, Common::SystemError, L"%S returned 0x%08X (%s)", operation,
                               static_cast<unsigned>(hr), Common::HResultText(hr));
}

} // namespace

CMMDeviceEventSubscriber::~CMMDeviceEventSubscriber()
{
    UninitializeWithin(kDestroyWaitMs);
}

int CMMDeviceEventSubscriber::Initialize(IMMDeviceEventSink* sink)
{
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(kClsidMMDeviceEnumerator, nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.PutVoid());
    if (FAILED(hr))
        return ReportFailedCall("CoCreateInstance", hr);

    // A registration that is replaced without being removed would go on calling this
    // object after its owner is gone, and deliver every record twice meanwhile.
    Uninitialize();

    // Notifications may arrive on system threads as soon as the registration is made.
    m_sink.store(sink);
    hr = enumerator->RegisterEndpointNotificationCallback(this);
    if (FAILED(hr)) {
        m_sink.store(nullptr);
        return ReportFailedCall("IMMDeviceEnumerator::RegisterEndpointNotificationCallback", hr);
    }
    m_enumerator = std::move(enumerator);
    return 0;
}

void CMMDeviceEventSubscriber::Uninitialize()
{
    UninitializeWithin(INFINITE);
}

bool CMMDeviceEventSubscriber::UninitializeWithin(DWORD timeoutMs)
{
    if (!m_enumerator)
        return m_inFlight.load() == 0;
    if (Common::IsProcessEnding()) {
        // The enumerator's library may have been detached already, and the platform
        // reclaims the registration: it is left alone, and no sink call starts any more.
        m_sink.store(nullptr);
        (void)m_enumerator.Detach();
        return true;
    }
    m_enumerator->UnregisterEndpointNotificationCallback(this);
    m_enumerator.Reset();
    // A platform thread may still be inside a callback, or just entering one. Once the
    // sink is cleared no new sink call starts; wait for those already running, unless the
    // process is ending, when a thread ended inside a callback would never leave it.
    m_sink.store(nullptr);
    const Common::Deadline deadline(timeoutMs);
    for (int spins = 0; m_inFlight.load() != 0 && !Common::IsProcessEnding(); ++spins) {
        if (timeoutMs != INFINITE && deadline.RemainingMs() == 0)
            return false;
        Sleep(spins < 64 ? 0 : 1);
    }
    return true;
}

HRESULT STDMETHODCALLTYPE CMMDeviceEventSubscriber::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
        AddRef();
        *out = static_cast<IMMNotificationClient*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMMDeviceEventSubscriber::AddRef()
{
    return static_cast<ULONG>(m_refCount.fetch_add(1) + 1);
}

ULONG STDMETHODCALLTYPE CMMDeviceEventSubscriber::Release()
{
    // Owned by its owner, not by its references: never destroyed here.
    return static_cast<ULONG>(m_refCount.fetch_sub(1) - 1);
}

void CMMDeviceEventSubscriber::Deliver(const MMDeviceEvent& event)
{
    // Counted before the sink is read (both sequentially consistent), so that
    // Uninitialize either sees this call or this call sees the cleared sink.
    m_inFlight.fetch_add(1);
    if (IMMDeviceEventSink* sink = m_sink.load()) {
        // An exception must not unwind into the platform's notification thread.
        try {
            sink->OnMMDeviceEvent(event);
        } catch (...) {
        }
    }
    m_inFlight.fetch_sub(1);
}

HRESULT STDMETHODCALLTYPE CMMDeviceEventSubscriber::OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState)
{
    MMDeviceEvent event{};
    event.kind = kEvt_DeviceStateChanged;
    event.stateChanged = {deviceId, newState};
    Deliver(event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceEventSubscriber::OnDeviceAdded(LPCWSTR deviceId)
{
    MMDeviceEvent event{};
    event.kind = kEvt_DeviceAdded;
    event.added = {deviceId};
    Deliver(event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceEventSubscriber::OnDeviceRemoved(LPCWSTR deviceId)
{
    MMDeviceEvent event{};
    event.kind = kEvt_DeviceRemoved;
    event.removed = {deviceId};
    Deliver(event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceEventSubscriber::OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                                           LPCWSTR deviceId)
{
    MMDeviceEvent event{};
    event.kind = kEvt_DefaultDeviceChanged;
    event.defaultChanged = {flow, role, deviceId};
    Deliver(event);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CMMDeviceEventSubscriber::OnPropertyValueChanged(LPCWSTR deviceId, const PROPERTYKEY key)
{
    MMDeviceEvent event{};
    event.kind = kEvt_PropertyValueChanged;
    event.propertyChanged = {deviceId, key};
    Deliver(event);
    return S_OK;
}

} // namespace Daemon
