#pragma once

#include "common/comptr.h"
#include "daemon/mmdeviceevent.h"

#include <windows.h>

#include <mmdeviceapi.h>

#include <atomic>

namespace Daemon {

// Turns the platform's endpoint notifications into MMDeviceEvent records for one sink.
// The object lives inside its owner and is never deleted through COM: Release leaves it
// alive at 0. Initialize and Uninitialize are called from the owner's thread, never at
// the same time, and never from inside the sink.
class CMMDeviceEventSubscriber final : public IMMNotificationClient {
public:
    CMMDeviceEventSubscriber() = default;
    // Uninitializes, waiting a bounded time for sink calls still running.
    ~CMMDeviceEventSubscriber();
    CMMDeviceEventSubscriber(const CMMDeviceEventSubscriber&) = delete;
    CMMDeviceEventSubscriber& operator=(const CMMDeviceEventSubscriber&) = delete;

    // Creates an endpoint enumerator (COM must be initialised on the calling thread) and
    // registers with it; records reach the sink from then on. Returns 0, or 2 after
    // reporting the failed call; after a failure nothing reaches the sink. Called while
    // registered, it first drops the earlier registration.
    int Initialize(IMMDeviceEventSink* sink);
    // Unregisters and forgets the enumerator and the sink. When it returns, no sink call
    // is running and none will start. Does nothing when not registered.
    void Uninitialize();
    // As Uninitialize, but waits at most timeoutMs for sink calls still running; returns
    // whether none runs any more. A sink call still running then may go on using the sink.
    // At process exit it waits for nothing and leaves the enumerator and its registration
    // to the platform.
    bool UninitializeWithin(DWORD timeoutMs);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMMNotificationClient: each builds one record, hands it to the sink and returns S_OK.
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR deviceId, DWORD newState) override;
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR deviceId) override;
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR deviceId, const PROPERTYKEY key) override;

private:
    void Deliver(const MMDeviceEvent& event);

    std::atomic<LONG> m_refCount{0};
    std::atomic<IMMDeviceEventSink*> m_sink{nullptr};
    Common::ComPtr<IMMDeviceEnumerator> m_enumerator;
    // Notifications between reading the sink and returning from it; Uninitialize waits
    // for this to drain so that no sink call outlives it.
    std::atomic<LONG> m_inFlight{0};
};

} // namespace Daemon
