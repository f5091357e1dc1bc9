#include "tests/fakes/audio/objects.h"

namespace FakeAudio {
namespace {

// One IMMDevice (with IMMEndpoint on the same object) per GetDevice, Item or default call.
class FakeDevice : public FakeObject<IMMDevice>, public IMMEndpoint {
public:
    FakeDevice(Machine& machine, std::wstring id) : FakeObject(machine, L"IMMDevice"), m_id(std::move(id))
    {
        SetDetail(m_id);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IMMDevice)) {
            *out = static_cast<IMMDevice*>(this);
        } else if (riid == __uuidof(IMMEndpoint)) {
            HRESULT hr = m_machine.Enter(Op::QueryEndpoint, m_id.c_str());
            if (FAILED(hr))
                return hr;
            *out = static_cast<IMMEndpoint*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRefImpl();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE Activate(REFIID, DWORD, PROPVARIANT*, void** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        HRESULT hr = Begin(Op::DeviceActivate, m_id.c_str());
        return FAILED(hr) ? hr : E_NOINTERFACE;  // no audio clients are modelled
    }

    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        HRESULT hr = Begin(Op::OpenPropertyStore, m_id.c_str());
        if (FAILED(hr))
            return hr;
        if (out == nullptr)
            return E_POINTER;
        if (access != STGM_READ)
            return E_ACCESSDENIED;  // writing through the property store needs rights nobody here has
        if (!m_machine.HasEndpoint(m_id))
            return E_NOTFOUND;
        *out = NewPropertyStoreObject(m_machine, m_id);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* out) override
    {
        HRESULT hr = Begin(Op::DeviceGetId, m_id.c_str());
        if (FAILED(hr))
            return hr;
        if (out == nullptr)
            return E_POINTER;
        *out = CoTaskMemCopy(m_id.c_str());
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override
    {
        HRESULT hr = Begin(Op::DeviceGetState, m_id.c_str());
        if (FAILED(hr))
            return hr;
        if (state == nullptr)
            return E_POINTER;
        *state = DEVICE_STATE_NOTPRESENT;  // what Windows tells of a device that has gone
        m_machine.WithEndpoint(m_id.c_str(), [&](Machine::EndpointModel& e) { *state = e.state; });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDataFlow(EDataFlow* flow) override
    {
        HRESULT hr = Begin(Op::GetDataFlow, m_id.c_str());
        if (FAILED(hr))
            return hr;
        if (flow == nullptr)
            return E_POINTER;
        bool found = m_machine.WithEndpoint(m_id.c_str(), [&](Machine::EndpointModel& e) { *flow = e.flow; });
        return found ? S_OK : E_NOTFOUND;
    }

private:
    std::wstring m_id;
};

} // namespace

IMMDevice* NewDeviceObject(Machine& machine, const std::wstring& id) { return new FakeDevice(machine, id); }

} // namespace FakeAudio
