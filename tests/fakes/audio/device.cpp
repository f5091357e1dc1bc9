#include "tests/fakes/audio/objects.h"

#include <cstring>

namespace FakeAudio {
namespace {

// One IMMDevice (with IMMEndpoint on the same object) per GetDevice, Item or default call.
class FakeDevice : public IMMDevice, public IMMEndpoint, public TrackedObject {
public:
    FakeDevice(Machine& machine, std::wstring id) : TrackedObject(machine, L"IMMDevice"), m_id(std::move(id))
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
        if (!Alive(L"Activate"))
            return E_UNEXPECTED;
        if (out != nullptr)
            *out = nullptr;
        HRESULT hr = m_machine.Enter(Op::DeviceActivate, m_id.c_str());
        return FAILED(hr) ? hr : E_NOINTERFACE;  // no audio clients are modelled
    }

    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD access, IPropertyStore** out) override
    {
        if (!Alive(L"OpenPropertyStore"))
            return E_UNEXPECTED;
        if (out != nullptr)
            *out = nullptr;
        HRESULT hr = m_machine.Enter(Op::OpenPropertyStore, m_id.c_str());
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
        if (!Alive(L"GetId"))
            return E_UNEXPECTED;
        HRESULT hr = m_machine.Enter(Op::DeviceGetId, m_id.c_str());
        if (FAILED(hr))
            return hr;
        if (out == nullptr)
            return E_POINTER;
        size_t bytes = (m_id.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*out == nullptr)
            return E_OUTOFMEMORY;
        memcpy(*out, m_id.c_str(), bytes);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override
    {
        if (!Alive(L"GetState"))
            return E_UNEXPECTED;
        HRESULT hr = m_machine.Enter(Op::DeviceGetState, m_id.c_str());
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
        if (!Alive(L"GetDataFlow"))
            return E_UNEXPECTED;
        HRESULT hr = m_machine.Enter(Op::GetDataFlow, m_id.c_str());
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
