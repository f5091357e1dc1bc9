#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingsserver.h"
#include "common/comptr.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Rerezud {

// The client's event sink, handed to the server. Its targets point at the client
// without owning it; the server may keep the sink, and call it on any thread, for as
// long as it holds a reference. Detach therefore ends deliveries for good before the
// client goes away. It answers S_OK to every notification.
class CZdsSettingsSink final : public IZdsSettingsEvents {
public:
    using ChangedTarget = std::function<void()>;
    using SettingChangedTarget = std::function<void(const GUID& entryGuid, int32_t settingId)>;

    // The two generations' sinks behave alike. Each comes with a reference count of 1.
    static Common::ComPtr<CZdsSettingsSink> MakeCurrent(ChangedTarget changed, SettingChangedTarget settingChanged);
    static Common::ComPtr<CZdsSettingsSink> MakeLegacy(ChangedTarget changed, SettingChangedTarget settingChanged);

    // From its return on, no target is called, unless it gave up waiting: waits at most
    // timeoutMs for deliveries running on other threads, and returns whether none runs
    // any more. One running on the calling thread (a handler that closes the client) is
    // not waited for.
    bool Detach(DWORD timeoutMs = INFINITE);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Unused3() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused4() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused5() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused6() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnChanged(int32_t unused) override;
    HRESULT STDMETHODCALLTYPE Unused8() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused9() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused10() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused11() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Unused12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSettingChanged(const GUID* entryGuid, int32_t settingId) override;

private:
    CZdsSettingsSink(ChangedTarget changed, SettingChangedTarget settingChanged);
    ~CZdsSettingsSink() = default;

    // Runs call unless detached, counting the delivery while it runs; nothing it throws
    // leaves the sink.
    template <typename Call>
    void Deliver(const Call& call) noexcept;
    bool BeginDelivery();
    void EndDelivery();

    std::atomic<ULONG> m_refs{1};
    // Set once and never cleared; the targets themselves live as long as the sink, since a
    // handler on the current thread may still be running one when Detach returns.
    const ChangedTarget m_changed;
    const SettingChangedTarget m_settingChanged;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_detached = false;                // guarded by m_mutex
    std::vector<DWORD> m_deliveringThreads;  // guarded by m_mutex; one element a running delivery
};

} // namespace Rerezud
