#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingssink.h"

#include "common/failurereporting.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

namespace Rerezud {

Common::ComPtr<CZdsSettingsSink> CZdsSettingsSink::MakeCurrent(ChangedTarget changed,
                                                               SettingChangedTarget settingChanged)
{
    return Common::ComPtr<CZdsSettingsSink>::Attach(
        new CZdsSettingsSink(std::move(changed), std::move(settingChanged)));
}

Common::ComPtr<CZdsSettingsSink> CZdsSettingsSink::MakeLegacy(ChangedTarget changed,
                                                              SettingChangedTarget settingChanged)
{
    return MakeCurrent(std::move(changed), std::move(settingChanged));
}

CZdsSettingsSink::CZdsSettingsSink(ChangedTarget changed, SettingChangedTarget settingChanged)
    : m_changed(std::move(changed)), m_settingChanged(std::move(settingChanged))
{
}

bool CZdsSettingsSink::Detach(DWORD timeoutMs)
{
    const DWORD self = ::GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_detached = true;
    const auto idle = [&] {
        return std::all_of(m_deliveringThreads.begin(), m_deliveringThreads.end(),
                           [self](DWORD t) { return t == self; });
    };
    if (timeoutMs == INFINITE) {
        m_idle.wait(lock, idle);
        return true;
    }
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

bool CZdsSettingsSink::BeginDelivery()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_detached)
        return false;
    m_deliveringThreads.push_back(::GetCurrentThreadId());
    return true;
}

void CZdsSettingsSink::EndDelivery()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find(m_deliveringThreads.begin(), m_deliveringThreads.end(), ::GetCurrentThreadId());
        if (it != m_deliveringThreads.end())
            m_deliveringThreads.erase(it);
    }
    m_idle.notify_all();
}

template <typename Call>
void CZdsSettingsSink::Deliver(const Call& call) noexcept
{
    // A handler may close the client, which gives up the client's reference, and the
    // server need not hold one of its own during the call: keep this sink alive until
    // the delivery has ended.
    const Common::ComPtr<CZdsSettingsSink> self = Common::ComPtr<CZdsSettingsSink>::Copy(this);
    // No exception may reach the server's frames.
    try {
        if (!BeginDelivery())
            return;
        struct Ending {
            CZdsSettingsSink* sink;
            ~Ending() { sink->EndDelivery(); }
        } ending{this};
        call();
    } catch (const std::bad_alloc&) {
        RZ_LOG_IF_FAILED(E_OUTOFMEMORY);
    } catch (...) {
        RZ_LOG_IF_FAILED(E_UNEXPECTED);
    }
}

HRESULT STDMETHODCALLTYPE CZdsSettingsSink::OnChanged(int32_t)
{
    Deliver([this] {
        if (m_changed)
            m_changed();
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CZdsSettingsSink::OnSettingChanged(const GUID* entryGuid, int32_t settingId)
{
    // The server passes the GUID by address; a null one is read as GUID_NULL.
    const GUID guid = entryGuid != nullptr ? *entryGuid : GUID_NULL;
    Deliver([&] {
        if (m_settingChanged)
            m_settingChanged(guid, settingId);
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CZdsSettingsSink::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IZdsSettingsEvents)) {
        *object = static_cast<IZdsSettingsEvents*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CZdsSettingsSink::AddRef()
{
    return ++m_refs;
}

ULONG STDMETHODCALLTYPE CZdsSettingsSink::Release()
{
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

} // namespace Rerezud
