#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/activationmanager.h"
#include "tests/support/classregistration.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace RzFake {

// A double of the platform's application activation manager: its own class factory and
// the manager that the factory hands out. It records every activation it is asked for
// and answers with chosen results. It lives on the test's stack: Release never deletes,
// and References() lets a test check that every reference was given back.
class FakeActivationManager : public Rerezud::IApplicationActivationManager, public IClassFactory {
public:
    struct Activation {
        std::wstring appUserModelId;
        std::wstring arguments;
        DWORD options;
        DWORD threadId;  // the calling thread
    };

    FakeActivationManager() = default;
    FakeActivationManager(const FakeActivationManager&) = delete;
    FakeActivationManager& operator=(const FakeActivationManager&) = delete;

    // The factory's CreateInstance fails with this result (S_OK: it does not).
    void SetCreateResult(HRESULT hr);
    // ActivateApplication records the call, then answers with this result.
    void SetActivateResult(HRESULT hr);

    std::vector<Activation> Activations() const;
    // Waits until at least count activations were recorded; false after timeoutMs.
    bool WaitForActivations(size_t count, DWORD timeoutMs) const;
    // References held by others (the test's own creation counts none).
    long References() const;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IClassFactory
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
    // IApplicationActivationManager
    HRESULT STDMETHODCALLTYPE ActivateApplication(LPCWSTR appUserModelId, LPCWSTR arguments, DWORD options,
                                                  DWORD* processId) override;
    HRESULT STDMETHODCALLTYPE ActivateForFile(LPCWSTR appUserModelId, IUnknown* items, LPCWSTR verb,
                                              DWORD* processId) override;
    HRESULT STDMETHODCALLTYPE ActivateForProtocol(LPCWSTR appUserModelId, IUnknown* items,
                                                  DWORD* processId) override;

    // The process id that a successful activation hands back.
    static constexpr DWORD kProcessId = 4242;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_activated;
    std::vector<Activation> m_activations;
    HRESULT m_createResult = S_OK;
    HRESULT m_activateResult = S_OK;
    long m_references = 0;
};

// Registers the double as the activation manager's class in this process for its
// lifetime (CoRegisterClassObject, multiple use), so that the code under test reaches it
// through CoCreateInstance. COM must be initialised on the registering thread; register
// from the multithreaded apartment so that calls from worker threads need no marshalling.
class ActivationManagerRegistration : public RzTest::ClassRegistration {
public:
    explicit ActivationManagerRegistration(FakeActivationManager& manager, DWORD context = CLSCTX_LOCAL_SERVER)
        : ClassRegistration(Rerezud::CLSID_ApplicationActivationManager, &manager, context)
    {
    }
};

} // namespace RzFake
