/*
 * Gives a read-only view of one endpoint's device store, and the check on output values that the
 * policy object shares. A store object keeps just the endpoint's id and looks the model up again
 * on each read, so later writes show and a removed endpoint makes reads fail.
 */
#include "tests/fakes/audio/objects.h"

namespace FakeAudio {

// Needs a non-null value and must run before PropVariantInit, which would wipe the type it tests.
// It only notes the problem; the caller's read goes on.
void CheckEmptyOut(Machine& machine, const PROPVARIANT* value, const wchar_t* method)
{
    // Windows overwrites the value without clearing it: whatever it held would leak.
    if (value->vt != VT_EMPTY)
        machine.NoteProblem(std::wstring(method) + L" was given a PROPVARIANT that still holds " +
                            Value(*value).ToString() + L"; its content would leak");
}

namespace {

// A read-only view of the endpoint's device store; reads see the model as it is now.
class FakePropertyStore : public FakeObject<IPropertyStore> {
public:
    FakePropertyStore(Machine& machine, std::wstring id)
        : FakeObject(machine, L"IPropertyStore"), m_id(std::move(id))
    {
        // The parameter has been moved from by now, so the detail comes from the member.
        SetDetail(m_id);
    }

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override
    {
        HRESULT hr = Begin(Op::StoreGetCount, m_id.c_str());
        if (FAILED(hr))
            return hr;
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        bool found = m_machine.WithEndpoint(m_id.c_str(), [&](Machine::EndpointModel& e) {
            *count = static_cast<DWORD>(e.device.size());
        });
        return found ? S_OK : E_NOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override
    {
        HRESULT hr = Begin(Op::StoreGetAt, m_id.c_str());
        if (FAILED(hr))
            return hr;
        if (key == nullptr)
            return E_POINTER;
        // Stands for an index past the end and for a missing endpoint alike. With three stored
        // values, index 2 gives the last key in KeyLess order and index 3 fails, leaving the key
        // unwritten.
        hr = E_INVALIDARG;
        m_machine.WithEndpoint(m_id.c_str(), [&](Machine::EndpointModel& e) {
            if (index < e.device.size()) {
                *key = std::next(e.device.begin(), index)->first;
                hr = S_OK;
            }
        });
        return hr;
    }

    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override
    {
        HRESULT hr = Begin(Op::StoreGetValue, m_id.c_str(), &key);
        if (FAILED(hr))
            return hr;
        if (value == nullptr)
            return E_POINTER;
        CheckEmptyOut(m_machine, value, L"IPropertyStore::GetValue");
        hr = E_NOTFOUND;
        m_machine.WithEndpoint(m_id.c_str(), [&](Machine::EndpointModel& e) {
            auto it = e.device.find(key);
            PropVariantInit(value);
            if (it != e.device.end())
                PropVariantCopy(value, &it->second.Get());
            // Set whether or not the key exists, so callers must look for VT_EMPTY to detect an
            // absent one.
            hr = S_OK;
        });
        return hr;
    }

    // Neither this nor Commit goes through Begin, so they are not counted and take no injected
    // faults.
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit() override { return STG_E_ACCESSDENIED; }

private:
    std::wstring m_id;
};

} // namespace

IPropertyStore* NewPropertyStoreObject(Machine& machine, const std::wstring& id)
{
    return new FakePropertyStore(machine, id);
}

} // namespace FakeAudio
