/*
 * Counts references for the fake's COM objects, reports misuse to the machine as problems, and
 * creates enumerator or policy config objects through a class factory. The constructor hands each
 * object to its machine. After that, Begin checks the count before it passes an operation on to
 * Machine::Enter.
 */
#include "tests/fakes/audio/objects.h"

#include <cstring>

namespace FakeAudio {

TrackedObject::TrackedObject(Machine& machine, const wchar_t* type) : m_machine(machine), m_type(type)
{
    machine.Adopt(this);
}

std::wstring TrackedObject::Describe() const
{
    return m_detail.empty() ? std::wstring(m_type) : std::wstring(m_type) + L" " + m_detail;
}

ULONG TrackedObject::AddRefImpl()
{
    if (m_refs <= 0)
        m_machine.NoteProblem(L"AddRef on " + Describe() + L" after its last Release");
    return static_cast<ULONG>(++m_refs);
}

ULONG TrackedObject::ReleaseImpl()
{
    // Reaching zero only sets m_released and frees nothing here, so a later call can still be
    // noted. Below zero the answer is 0, since -1 cast to ULONG would read 4294967295.
    LONG left = --m_refs;
    if (left == 0)
        m_released = true;
    if (left < 0)
        m_machine.NoteProblem(Describe() + L" released more often than referenced");
    return left > 0 ? static_cast<ULONG>(left) : 0;
}

HRESULT TrackedObject::Begin(Op op, const wchar_t* endpoint, const PROPERTYKEY* key)
{
    if (m_refs <= 0) {
        const char* name = OpName(op);
        m_machine.NoteProblem(Describe() + L": " + std::wstring(name, name + strlen(name)) + L" called after its last Release");
        return E_UNEXPECTED;
    }
    return m_machine.Enter(op, endpoint, key);
}

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID riid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IClassFactory)) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Enter runs before the aggregation check, so a failure it returns wins over
    // CLASS_E_NOAGGREGATION.
    HRESULT hr = m_machine.Enter(m_createOp);
    if (FAILED(hr))
        return hr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    IUnknown* object = m_createOp == Op::CreateEnumerator ? static_cast<IUnknown*>(NewEnumeratorObject(m_machine))
                                                          : static_cast<IUnknown*>(NewPolicyConfigObject(m_machine));
    // QueryInterface takes the caller's reference and Release gives back the one held here, on
    // failure too.
    hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

} // namespace FakeAudio
