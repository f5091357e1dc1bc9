#include "tools/hostprobe/policyconfigadapter.h"

#include "audio/endpoints/policyconfig.h"
#include "common/comptr.h"

#include <mmdeviceapi.h>

#include <atomic>
#include <new>
#include <mutex>

namespace HostProbe {
namespace {

std::mutex g_writesLock;
std::vector<PolicyWrite> g_writes;
DWORD g_cookie = 0;

PROPERTYKEY StoredKey(bool effects, const PROPERTYKEY& key)
{
    PROPERTYKEY stored = key;
    if (effects)
        stored.pid += kEffectsPidOffset;
    return stored;
}

HRESULT OpenStore(const wchar_t* endpointId, DWORD access, Common::ComPtr<IPropertyStore>& store)
{
    if (endpointId == nullptr)
        return E_POINTER;
    Common::ComPtr<IMMDeviceEnumerator> enumerator;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  enumerator.PutVoid());
    Common::ComPtr<IMMDevice> device;
    if (SUCCEEDED(hr))
        hr = enumerator->GetDevice(endpointId, device.Put());
    if (SUCCEEDED(hr))
        hr = device->OpenPropertyStore(access, store.Put());
    return hr;
}

class PolicyConfig final : public IPolicyConfig {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kPolicyConfigInterfaceId)) {
            *out = static_cast<IPolicyConfig*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // Operations the module never calls.
    HRESULT STDMETHODCALLTYPE Unused1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused11() override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE GetPropertyValue(PCWSTR endpointId, BOOL fxStore, const PROPERTYKEY& key,
                                               PROPVARIANT* value) override
    {
        return ReadEndpointValue(endpointId, fxStore != FALSE, key, value);
    }

    HRESULT STDMETHODCALLTYPE SetPropertyValue(PCWSTR endpointId, BOOL fxStore, const PROPERTYKEY& key,
                                               const PROPVARIANT* value) override
    {
        if (value == nullptr)
            return E_POINTER;
        const HRESULT hr = WriteEndpointValue(endpointId, fxStore != FALSE, key, *value);
        std::lock_guard<std::mutex> lock(g_writesLock);
        g_writes.push_back({endpointId != nullptr ? endpointId : L"", fxStore != FALSE, key, ValueText(*value), hr});
        return hr;
    }

    // Wine shows every endpoint it has: there is nothing to hide.
    HRESULT STDMETHODCALLTYPE SetEndpointVisibility(PCWSTR endpointId, BOOL) override
    {
        return endpointId != nullptr ? S_OK : E_POINTER;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // A static object: references are not counted.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) PolicyConfig;
        if (object == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

std::wstring Quoted(const wchar_t* text)
{
    return text != nullptr ? L"\"" + std::wstring(text) + L"\"" : L"null";
}

} // namespace

HRESULT RegisterPolicyConfig()
{
    return CoRegisterClassObject(kPolicyConfigClassId, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                 &g_cookie);
}

void UnregisterPolicyConfig()
{
    if (g_cookie != 0)
        CoRevokeClassObject(g_cookie);
    g_cookie = 0;
}

std::vector<PolicyWrite> PolicyWrites()
{
    std::lock_guard<std::mutex> lock(g_writesLock);
    return g_writes;
}

HRESULT ReadEndpointValue(const wchar_t* endpointId, bool effects, const PROPERTYKEY& key, PROPVARIANT* value)
{
    if (value == nullptr)
        return E_POINTER;
    PropVariantInit(value);
    Common::ComPtr<IPropertyStore> store;
    HRESULT hr = OpenStore(endpointId, STGM_READ, store);
    if (SUCCEEDED(hr))
        hr = store->GetValue(StoredKey(effects, key), value);
    return hr;
}

HRESULT WriteEndpointValue(const wchar_t* endpointId, bool effects, const PROPERTYKEY& key, const PROPVARIANT& value)
{
    Common::ComPtr<IPropertyStore> store;
    HRESULT hr = OpenStore(endpointId, STGM_READWRITE, store);
    if (SUCCEEDED(hr))
        hr = store->SetValue(StoredKey(effects, key), value);
    if (SUCCEEDED(hr))
        hr = store->Commit();
    return hr;
}

std::wstring ValueText(const PROPVARIANT& value)
{
    switch (value.vt) {
    case VT_EMPTY: return L"empty";
    case VT_LPWSTR: return Quoted(value.pwszVal);
    case VT_UI4: return std::to_wstring(value.ulVal);
    case VT_BOOL: return value.boolVal != VARIANT_FALSE ? L"true" : L"false";
    case VT_VECTOR | VT_LPWSTR: {
        std::wstring text = L"[";
        for (ULONG i = 0; i < value.calpwstr.cElems; ++i)
            text += (i > 0 ? L", " : L"") + Quoted(value.calpwstr.pElems[i]);
        return text + L"]";
    }
    default: return L"value of type " + std::to_wstring(value.vt);
    }
}

std::wstring KeyText(const PROPERTYKEY& key)
{
    wchar_t guid[40] = {};
    StringFromGUID2(key.fmtid, guid, 40);
    return std::wstring(guid) + L"," + std::to_wstring(key.pid);
}

} // namespace HostProbe
