#include "tests/fakes/activation/fakeactivationmanager.h"

#include <chrono>

namespace RzFake {

void FakeActivationManager::SetCreateResult(HRESULT hr)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_createResult = hr;
}

void FakeActivationManager::SetActivateResult(HRESULT hr)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activateResult = hr;
}

std::vector<FakeActivationManager::Activation> FakeActivationManager::Activations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activations;
}

bool FakeActivationManager::WaitForActivations(size_t count, DWORD timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_activated.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return m_activations.size() >= count; });
}

long FakeActivationManager::References() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_references;
}

HRESULT STDMETHODCALLTYPE FakeActivationManager::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
    } else if (IsEqualIID(iid, Rerezud::IID_IApplicationActivationManager)) {
        *object = static_cast<Rerezud::IApplicationActivationManager*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE FakeActivationManager::AddRef()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<ULONG>(++m_references);
}

ULONG STDMETHODCALLTYPE FakeActivationManager::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<ULONG>(--m_references);
}

HRESULT STDMETHODCALLTYPE FakeActivationManager::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    HRESULT result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        result = m_createResult;
    }
    if (FAILED(result))
        return result;
    if (!IsEqualIID(iid, Rerezud::IID_IApplicationActivationManager) && !IsEqualIID(iid, IID_IUnknown))
        return E_NOINTERFACE;
    return QueryInterface(Rerezud::IID_IApplicationActivationManager, object);
}

HRESULT STDMETHODCALLTYPE FakeActivationManager::LockServer(BOOL)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeActivationManager::ActivateApplication(LPCWSTR appUserModelId, LPCWSTR arguments,
                                                                     DWORD options, DWORD* processId)
{
    HRESULT result;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_activations.push_back({appUserModelId ? appUserModelId : L"(null)", arguments ? arguments : L"(null)",
                                 options, GetCurrentThreadId()});
        result = m_activateResult;
    }
    m_activated.notify_all();
    if (processId != nullptr)
        *processId = SUCCEEDED(result) ? kProcessId : 0;
    return result;
}

HRESULT STDMETHODCALLTYPE FakeActivationManager::ActivateForFile(LPCWSTR, IUnknown*, LPCWSTR, DWORD* processId)
{
    if (processId != nullptr)
        *processId = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeActivationManager::ActivateForProtocol(LPCWSTR, IUnknown*, DWORD* processId)
{
    if (processId != nullptr)
        *processId = 0;
    return E_NOTIMPL;
}

} // namespace RzFake
