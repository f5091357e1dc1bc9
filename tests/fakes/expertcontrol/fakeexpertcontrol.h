#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdsexpertcontrol.h"
#include "tests/support/classregistration.h"

#include <windows.h>

#include <mutex>
#include <utility>
#include <string>
#include <vector>

namespace RzFake {

// A double of the settings server's expert control: its own class factory and the control
// that the factory hands out. It records the product it is given and every import, with
// the bytes that the imported file held at that moment, and answers with chosen results.
// It lives on the test's stack: Release never deletes, and References() lets a test check
// that every reference was given back.
class FakeExpertControl : public Rerezud::IZdsExpertControl, public IClassFactory {
public:
    struct Import {
        std::wstring path;
        std::string bytes;  // the file's content when it was imported; empty when unreadable
    };
    // One call of SetProduct or ImportDeviceFromFile, in the order they began.
    struct Call {
        bool import;  // false: SetProduct
        DWORD threadId;
    };

    FakeExpertControl() = default;
    FakeExpertControl(const FakeExpertControl&) = delete;
    FakeExpertControl& operator=(const FakeExpertControl&) = delete;

    // The factory's CreateInstance fails with this result (S_OK: it does not).
    void SetCreateResult(HRESULT hr);
    void SetProductResult(HRESULT hr);
    // The import with this 0-based number (counted over the double's life) answers hr;
    // every other import answers S_OK.
    void FailImport(size_t number, HRESULT hr);
    // Each call of the two operations takes this long before it answers, so that calls
    // from other threads have time to come between.
    void SetCallDelay(DWORD ms);

    std::vector<std::wstring> Products() const;
    std::vector<Import> Imports() const;
    std::vector<Call> Calls() const;
    // CreateInstance calls that handed out a control.
    int Creations() const;
    long References() const;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IClassFactory
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;
    // IZdsExpertControl
    HRESULT STDMETHODCALLTYPE ImportDeviceFromFile(const wchar_t* path) override;
    HRESULT STDMETHODCALLTYPE SetProduct(const wchar_t* productId) override;

private:
    // Records the call and returns the delay to wait before answering.
    DWORD BeginCall(bool import);

    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_products;
    std::vector<Import> m_imports;
    std::vector<Call> m_calls;
    DWORD m_delayMs = 0;
    HRESULT m_createResult = S_OK;
    HRESULT m_productResult = S_OK;
    size_t m_failingImport = static_cast<size_t>(-1);
    HRESULT m_importFailure = S_OK;
    int m_creations = 0;
    long m_references = 0;
};

// Registers the double as the expert control's class in this process for its lifetime
// (in-process), so that the code under test reaches it through CoCreateInstance from the
// registering thread's apartment.
class ExpertControlRegistration : public RzTest::ClassRegistration {
public:
    explicit ExpertControlRegistration(FakeExpertControl& control)
        : ClassRegistration(Rerezud::CLSID_ZdsExpertControl, &control, CLSCTX_INPROC_SERVER)
    {
    }
};

} // namespace RzFake
