/*
 * Answers endpoint enumeration out of a Machine's model. A method clears any interface out
 * parameter, then passes through Begin and returns what that reports if it failed, and only then
 * checks its arguments and asks the machine. A collection keeps the ids that matched when it was
 * made, while device objects are made from an id when one is asked for. Client registration goes
 * straight to the machine.
 */
#include "tests/fakes/audio/objects.h"

namespace FakeAudio {
namespace {

class FakeEnumerator : public FakeObject<IMMDeviceEnumerator> {
public:
    explicit FakeEnumerator(Machine& machine) : FakeObject(machine, L"IMMDeviceEnumerator") {}

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                 IMMDeviceCollection** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        // Comes before the argument checks, so a failure from Begin wins over E_POINTER and
        // E_INVALIDARG.
        HRESULT hr = Begin(Op::EnumAudioEndpoints);
        if (FAILED(hr))
            return hr;
        if (out == nullptr)
            return E_POINTER;
        // The mask must have at least one state bit and none beyond DEVICE_STATEMASK_ALL (0xF):
        // 0x9 passes, 0 and 0x10 do not.
        if (flow < eRender || flow > eAll || stateMask == 0 || (stateMask & ~DEVICE_STATEMASK_ALL) != 0)
            return E_INVALIDARG;
        *out = NewCollectionObject(m_machine, m_machine.EndpointIds(flow, stateMask));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        // Looked up ahead of Begin, which is given the id; a bad flow or role merely finds nothing
        // here and is refused below.
        std::wstring id = m_machine.DefaultEndpoint(flow, role);
        HRESULT hr = Begin(Op::GetDefaultAudioEndpoint, id.empty() ? nullptr : id.c_str());
        if (FAILED(hr))
            return hr;
        if (out == nullptr)
            return E_POINTER;
        if ((flow != eRender && flow != eCapture) || role < eConsole || role > eCommunications)
            return E_INVALIDARG;
        // SetDefault accepts ids that were never added, hence the second test. The endpoint's
        // state does not matter here.
        if (id.empty() || !m_machine.HasEndpoint(id))
            return E_NOTFOUND;
        *out = NewDeviceObject(m_machine, id);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        HRESULT hr = Begin(Op::GetDevice, id);
        if (FAILED(hr))
            return hr;
        if (id == nullptr || out == nullptr)
            return E_POINTER;
        if (!m_machine.HasEndpoint(id))
            return E_NOTFOUND;
        *out = NewDeviceObject(m_machine, id);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        HRESULT hr = Begin(Op::RegisterEndpointNotificationCallback);
        return FAILED(hr) ? hr : m_machine.RegisterClient(client);
    }

    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        HRESULT hr = Begin(Op::UnregisterEndpointNotificationCallback);
        return FAILED(hr) ? hr : m_machine.UnregisterClient(client);
    }
};

class FakeCollection : public FakeObject<IMMDeviceCollection> {
public:
    FakeCollection(Machine& machine, std::vector<std::wstring> ids)
        : FakeObject(machine, L"IMMDeviceCollection"), m_ids(std::move(ids))
    {
    }

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override
    {
        HRESULT hr = Begin(Op::CollectionGetCount);
        if (FAILED(hr))
            return hr;
        if (count == nullptr)
            return E_POINTER;
        *count = static_cast<UINT>(m_ids.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        // An index past the end must not reach m_ids before the range check below, so Begin gets
        // null for it.
        HRESULT hr = Begin(Op::CollectionItem, index < m_ids.size() ? m_ids[index].c_str() : nullptr);
        if (FAILED(hr))
            return hr;
        if (out == nullptr)
            return E_POINTER;
        // Only the snapshot is consulted: an endpoint removed since then still yields a device.
        if (index >= m_ids.size())
            return E_INVALIDARG;
        *out = NewDeviceObject(m_machine, m_ids[index]);
        return S_OK;
    }

private:
    std::vector<std::wstring> m_ids;  // a snapshot, as Windows' collections are
};

} // namespace

// The caller owns the first reference; Machine::NewEnumerator attaches it without adding another.
IMMDeviceEnumerator* NewEnumeratorObject(Machine& machine) { return new FakeEnumerator(machine); }

IMMDeviceCollection* NewCollectionObject(Machine& machine, std::vector<std::wstring> ids)
{
    return new FakeCollection(machine, std::move(ids));
}

} // namespace FakeAudio
