#pragma once

// The fake COM objects; internal to the fake stack.

#include "audio/endpoints/policyconfig.h"
#include "tests/fakes/audio/machine.h"

#include <atomic>

namespace FakeAudio {

// Reference counting shared by every fake object. A released object stays allocated until
// the machine goes, so a release below zero or a call after the last release is recorded
// as a problem instead of touching freed memory.
class TrackedObject {
public:
    TrackedObject(Machine& machine, const wchar_t* type);
    virtual ~TrackedObject() = default;
    TrackedObject(const TrackedObject&) = delete;
    TrackedObject& operator=(const TrackedObject&) = delete;

    ULONG AddRefImpl();
    ULONG ReleaseImpl();
    LONG References() const { return m_refs; }
    bool EverReleased() const { return m_released; }
    const wchar_t* Type() const { return m_type; }
    std::wstring Describe() const;

protected:
    // The start of every operation: E_UNEXPECTED (and a problem noted) when the object's
    // last reference is gone, else the call counted and its injected fault, or S_OK.
    HRESULT Begin(Op op, const wchar_t* endpoint = nullptr, const PROPERTYKEY* key = nullptr);
    Machine& m_machine;

private:
    const wchar_t* m_type;
    std::wstring m_detail;
    std::atomic<LONG> m_refs{1};
    std::atomic<bool> m_released{false};

protected:
    void SetDetail(std::wstring detail) { m_detail = std::move(detail); }
};

// IUnknown for a fake object with one interface.
template <typename Interface>
class FakeObject : public Interface, public TrackedObject {
public:
    FakeObject(Machine& machine, const wchar_t* type) : TrackedObject(machine, type) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            AddRefImpl();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
};

// Notes a problem when a value to be filled is not empty: Windows overwrites it unread.
void CheckEmptyOut(Machine& machine, const PROPVARIANT* value, const wchar_t* method);

// New objects hold one reference, which the caller owns.
IMMDeviceEnumerator* NewEnumeratorObject(Machine& machine);
IMMDeviceCollection* NewCollectionObject(Machine& machine, std::vector<std::wstring> ids);
IMMDevice* NewDeviceObject(Machine& machine, const std::wstring& id);
IPropertyStore* NewPropertyStoreObject(Machine& machine, const std::wstring& id);
IPolicyConfig* NewPolicyConfigObject(Machine& machine);

// Class object for one of the fake classes; owned by the machine and not counted.
class ClassFactory : public IClassFactory {
public:
    ClassFactory(Machine& machine, Op createOp) : m_machine(machine), m_createOp(createOp) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Machine& m_machine;
    Op m_createOp;
    std::atomic<ULONG> m_refs{1};
};

} // namespace FakeAudio
