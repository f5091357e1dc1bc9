#include "tools/hostprobe/wineendpoints.h"

#include "audio/apoinjection/apopropertykeys.h"
#include "common/comptr.h"
#include "common/propvariant.h"
#include "common/uniqueresource.h"
#include "tools/hostprobe/output.h"
#include "tools/hostprobe/policyconfigadapter.h"

#include <initguid.h>  // defines the property key below in this file
#include <functiondiscoverykeys_devpkey.h>

#include <algorithm>

namespace HostProbe {
namespace {

constexpr wchar_t kDriverKey[] = L"Software\\Wine\\Drivers\\winealsa.drv";
constexpr wchar_t kDefaultOutput[] = L"DefaultOutput";
constexpr wchar_t kDefaultVoiceOutput[] = L"DefaultVoiceOutput";

Common::ComPtr<IMMDeviceEnumerator> NewEnumerator()
{
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                     enumerator.PutVoid());
    return enumerator;
}

std::wstring FriendlyName(IMMDevice* device)
{
    Common::ComPtr<IPropertyStore> store;
    Common::UniquePropVariant name;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.Put())) ||
        FAILED(store->GetValue(PKEY_Device_FriendlyName, name.Put())) || name.Type() != VT_LPWSTR)
        return L"?";
    return name.Get().pwszVal;
}

std::wstring DefaultId(IMMDeviceEnumerator* enumerator, EDataFlow flow)
{
    Common::ComPtr<IMMDevice> device;
    Common::UniqueCoTaskMemString id;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, device.Put())) || FAILED(device->GetId(id.Put())))
        return {};
    return id.Get();
}

} // namespace

std::vector<Endpoint> ListEndpoints()
{
    std::vector<Endpoint> endpoints;
    auto enumerator = NewEnumerator();
    Common::ComPtr<IMMDeviceCollection> collection;
    UINT count = 0;
    if (!enumerator || FAILED(enumerator->EnumAudioEndpoints(eAll, DEVICE_STATEMASK_ALL, collection.Put())) ||
        FAILED(collection->GetCount(&count)))
        return endpoints;
    const std::wstring defaults[2] = {DefaultId(enumerator.Get(), eRender), DefaultId(enumerator.Get(), eCapture)};
    for (UINT i = 0; i < count; ++i) {
        Common::ComPtr<IMMDevice> device;
        Common::ComPtr<IMMEndpoint> endpoint;
        Common::UniqueCoTaskMemString id;
        Endpoint e{};
        if (FAILED(collection->Item(i, device.Put())) || FAILED(device->GetId(id.Put())) ||
            FAILED(device->QueryInterface(__uuidof(IMMEndpoint), endpoint.PutVoid())) ||
            FAILED(endpoint->GetDataFlow(&e.flow)) || FAILED(device->GetState(&e.state)))
            continue;
        e.id = id.Get();
        e.name = FriendlyName(device.Get());
        e.isDefault = e.flow <= eCapture && defaults[e.flow] == e.id;
        endpoints.push_back(std::move(e));
    }
    std::sort(endpoints.begin(), endpoints.end(),
              [](const Endpoint& a, const Endpoint& b) { return a.flow != b.flow ? a.flow < b.flow : a.name < b.name; });
    return endpoints;
}

void PrintEndpoints(const std::vector<Endpoint>& endpoints)
{
    Say("Wine's audio endpoints: %u", static_cast<unsigned>(endpoints.size()));
    for (const Endpoint& e : endpoints) {
        Say("  %s \"%s\" %s, state %lu%s", e.flow == eRender ? "render " : "capture", Utf8(e.name.c_str()).c_str(),
            Utf8(e.id.c_str()).c_str(), static_cast<unsigned long>(e.state), e.isDefault ? ", default" : "");
    }
}

bool MarkEarlierInstallation(const Endpoint& endpoint, const std::wstring& marker, const std::wstring& classId)
{
    PROPVARIANT value;
    value.vt = VT_LPWSTR;
    value.pwszVal = const_cast<wchar_t*>(classId.c_str());
    HRESULT hr = WriteEndpointValue(endpoint.id.c_str(), true, ApoInjection::PKEY_FX_StreamEffectClsid, value);
    if (SUCCEEDED(hr)) {
        value.pwszVal = const_cast<wchar_t*>(marker.c_str());
        hr = WriteEndpointValue(endpoint.id.c_str(), false, ApoInjection::ApoInstallMarkerKey, value);
    }
    if (FAILED(hr)) {
        Say("earlier installation: cannot mark \"%s\": 0x%08lX", Utf8(endpoint.name.c_str()).c_str(),
            static_cast<unsigned long>(hr));
        return false;
    }
    Say("earlier installation: \"%s\" carries stream effect %s and marker \"%s\"", Utf8(endpoint.name.c_str()).c_str(),
        Utf8(classId.c_str()).c_str(), Utf8(marker.c_str()).c_str());
    return true;
}

// --- default output ------------------------------------------------------------------

class DefaultChangeWatch::Client final : public IMMNotificationClient {
public:
    explicit Client(bool print)
        : m_print(print), m_output(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          m_voiceOutput(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~Client()
    {
        CloseHandle(m_output);
        CloseHandle(m_voiceOutput);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IMMNotificationClient))) {
            *out = static_cast<IMMNotificationClient*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Owned by the watch, which unregisters it before deleting it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override
    {
        if (m_print)
            Say("  Wine: default %s device for role %d is now %s", flow == eRender ? "render" : "capture",
                static_cast<int>(role), id != nullptr ? Utf8(id).c_str() : "(none)");
        // For DefaultOutput Wine tells every client of the console role, then every client
        // of the multimedia one, on its one notification thread.
        if (flow == eRender && role == eMultimedia)
            SetEvent(m_output);
        if (flow == eRender && role == eCommunications)
            SetEvent(m_voiceOutput);
        return S_OK;
    }

    HANDLE Output() const { return m_output; }
    HANDLE VoiceOutput() const { return m_voiceOutput; }

private:
    bool m_print;
    HANDLE m_output;
    HANDLE m_voiceOutput;
};

DefaultChangeWatch::DefaultChangeWatch(bool print) : m_client(new Client(print))
{
    auto enumerator = NewEnumerator();
    if (enumerator && SUCCEEDED(enumerator->RegisterEndpointNotificationCallback(m_client)))
        m_enumerator = enumerator.Detach();
}

DefaultChangeWatch::~DefaultChangeWatch()
{
    if (m_enumerator != nullptr) {
        m_enumerator->UnregisterEndpointNotificationCallback(m_client);
        m_enumerator->Release();
    }
    delete m_client;
}

namespace {

bool SetDriverValue(const wchar_t* name, const std::wstring* text)
{
    Common::UniqueHkey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDriverKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    if (text == nullptr) {
        const LSTATUS rc = RegDeleteValueW(key.Get(), name);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                          static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace

bool DefaultChangeWatch::WaitUntilWineWatches(const Endpoint& defaultOutput, DWORD waitMilliseconds)
{
    // Wine's notification thread, started by the first registration, reads the driver's
    // values once and then tells a change of any of them; a write before it has read
    // them is never told. The communications output is set to the endpoint that is the
    // default already, and taken away again, until Wine tells one of the two.
    constexpr DWORD kStep = 250;
    for (DWORD waited = 0; m_enumerator != nullptr && waited < waitMilliseconds; waited += kStep) {
        if (!SetDriverValue(kDefaultVoiceOutput, (waited / kStep) % 2 == 0 ? &defaultOutput.id : nullptr))
            break;
        if (WaitForSingleObject(m_client->VoiceOutput(), kStep) == WAIT_OBJECT_0)
            return SetDriverValue(kDefaultVoiceOutput, nullptr);
    }
    Say("Wine's default-device notifications do not come");
    return false;
}

bool DefaultChangeWatch::ChangeDefaultOutput(const Endpoint& endpoint, DWORD waitMilliseconds)
{
    if (m_enumerator == nullptr || !SetDriverValue(kDefaultOutput, &endpoint.id)) {
        Say("cannot change the default output");
        return false;
    }
    Say("default output set to \"%s\"", Utf8(endpoint.name.c_str()).c_str());
    if (WaitForSingleObject(m_client->Output(), waitMilliseconds) != WAIT_OBJECT_0) {
        Say("no default-device notification from Wine");
        return false;
    }
    return true;
}

void ResetDefaultOutput()
{
    SetDriverValue(kDefaultOutput, nullptr);
    SetDriverValue(kDefaultVoiceOutput, nullptr);
}

} // namespace HostProbe
