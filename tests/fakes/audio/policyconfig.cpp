/*
 * Reads and writes the machine's endpoint models through IPolicyConfig. The used operations share
 * one order: Begin counts the call and may answer an injected fault, then pointers are checked,
 * then WithEndpoint touches the model under the machine's lock. The two setters add a journal
 * entry only once the model has changed. The objects keep no settings themselves, so several of
 * them see the same values.
 */
#include "tests/fakes/audio/objects.h"

namespace FakeAudio {

namespace {

class FakePolicyConfig : public FakeObject<IPolicyConfig> {
public:
    explicit FakePolicyConfig(Machine& machine) : FakeObject(machine, L"IPolicyConfig") {}

    HRESULT STDMETHODCALLTYPE Unused1() override { return Unused(1); }
    HRESULT STDMETHODCALLTYPE Unused2() override { return Unused(2); }
    HRESULT STDMETHODCALLTYPE Unused3() override { return Unused(3); }
    HRESULT STDMETHODCALLTYPE Unused4() override { return Unused(4); }
    HRESULT STDMETHODCALLTYPE Unused5() override { return Unused(5); }
    HRESULT STDMETHODCALLTYPE Unused6() override { return Unused(6); }
    HRESULT STDMETHODCALLTYPE Unused7() override { return Unused(7); }
    HRESULT STDMETHODCALLTYPE Unused8() override { return Unused(8); }
    HRESULT STDMETHODCALLTYPE Unused11() override { return Unused(11); }

    HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR id, BOOL fxStore, const PROPERTYKEY& key,
                                               PROPVARIANT* value) override
    {
        // Runs before the pointer checks, so a call with a null id is still counted and an
        // injected fault wins over E_POINTER.
        HRESULT hr = Begin(Op::PolicyGetPropertyValue, id, &key);
        if (FAILED(hr))
            return hr;
        if (id == nullptr || value == nullptr)
            return E_POINTER;
        CheckEmptyOut(m_machine, value, L"IPolicyConfig::GetPropertyValue");
        bool found = m_machine.WithEndpoint(id, [&](Machine::EndpointModel& e) {
            const auto& values = fxStore ? e.effects : e.device;
            auto it = values.find(key);
            // An absent key is a success that yields VT_EMPTY; only an unknown endpoint gives
            // E_NOTFOUND, and then the value stays untouched.
            PropVariantInit(value);
            if (it != values.end())
                PropVariantCopy(value, &it->second.Get());
        });
        return found ? S_OK : E_NOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR id, BOOL fxStore, const PROPERTYKEY& key,
                                               const PROPVARIANT* value) override
    {
        HRESULT hr = Begin(Op::PolicySetPropertyValue, id, &key);
        if (FAILED(hr))
            return hr;
        if (id == nullptr || value == nullptr)
            return E_POINTER;
        Value written(*value);
        bool found = m_machine.WithEndpoint(id, [&](Machine::EndpointModel& e) {
            auto& values = fxStore ? e.effects : e.device;
            // Writing VT_EMPTY leaves the property absent.
            if (written.Type() == VT_EMPTY)
                values.erase(key);
            else
                values[key] = written;
        });
        if (!found)
            return E_NOTFOUND;
        // Reached only for a known endpoint, and outside the lock that WithEndpoint holds. Erasing
        // is journalled too, even if the key was absent: the entry then carries an empty value.
        Change change{Change::Kind::Property, id, fxStore ? Store::Effects : Store::Device, key, written, false};
        m_machine.Record(std::move(change));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR id, BOOL visible) override
    {
        HRESULT hr = Begin(Op::PolicySetEndpointVisibility, id);
        if (FAILED(hr))
            return hr;
        if (id == nullptr)
            return E_POINTER;
        if (!m_machine.WithEndpoint(id, [&](Machine::EndpointModel& e) { e.visible = visible != FALSE; }))
            return E_NOTFOUND;
        // Store and key are mere fillers for this kind. Setting the visibility an endpoint already
        // has is recorded as well.
        Change change{Change::Kind::Visibility, id, Store::Device, {}, Value(), false};
        change.visible = visible != FALSE;
        m_machine.Record(std::move(change));
        return S_OK;
    }

private:
    // Calls Enter just for the count and drops its answer, so an injected fault cannot replace
    // E_NOTIMPL. The noted problem makes a test that checks Problems() see the call.
    HRESULT Unused(int slot)
    {
        m_machine.Enter(Op::PolicyUnusedSlot);
        m_machine.NoteProblem(L"IPolicyConfig operation " + std::to_wstring(slot) +
                              L" called; the project's declaration leaves it unused");
        return E_NOTIMPL;
    }
};

} // namespace

IPolicyConfig* NewPolicyConfigObject(Machine& machine) { return new FakePolicyConfig(machine); }

} // namespace FakeAudio
