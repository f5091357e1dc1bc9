#include "tests/fakes/settingsserver/fakezdsobjects.h"

#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace RzFake {
namespace {

std::string Number(long long value)
{
    return std::to_string(value);
}

std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

std::string RecordText(const ZdsBlobRecord& record)
{
    if (record.array == nullptr)
        return "array=null count=" + Number(record.count);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(record.array, &vt);
    const SAFEARRAY* a = record.array;
    std::string text = "vt=" + Number(vt) + " dims=" + Number(a->cDims);
    if (a->cDims > 0)
        text += " lbound=" + Number(a->rgsabound[0].lLbound) + " elements=" + Number(a->rgsabound[0].cElements);
    return text + " count=" + Number(record.count);
}

template <typename T>
void Give(T* object, T** out)
{
    *out = object;
}

} // namespace

std::string Narrow(const wchar_t* text)
{
    if (text == nullptr)
        return "(null)";
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

// Items

CFakeZdsItem::CFakeZdsItem(CFakeZdsServer& server, const GUID* entry, int32_t settingId)
    : CFakeZdsObject(server, GUID_NULL),
      m_global(entry == nullptr),
      m_entry(entry != nullptr ? *entry : GUID_NULL),
      m_settingId(settingId),
      m_label((entry == nullptr ? std::string("global") : GuidText(*entry)) + "/" + Number(settingId))
{
}

std::string CFakeZdsItem::Call(const char* operation, const std::string& argument) const
{
    return std::string("Item.") + operation + "(" + m_label + ", " + argument + ")";
}

template <typename Change>
bool CFakeZdsItem::WithSetting(Change change)
{
    std::lock_guard<std::mutex> lock(m_server.Mutex());
    FakeZdsSetting* setting = m_server.SettingLocked(m_global ? nullptr : &m_entry, m_settingId);
    if (setting == nullptr)
        return false;
    change(*setting);
    return true;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::GetBool(VARIANT_BOOL* value)
{
    if (auto hr = m_server.Enter(Call("GetBool", "in=" + Number(*value))))
        return *hr;
    return WithSetting([&](FakeZdsSetting& s) { *value = s.boolValue; }) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::GetUInt(uint32_t* value)
{
    if (auto hr = m_server.Enter(Call("GetUInt", "in=" + Number(*value))))
        return *hr;
    return WithSetting([&](FakeZdsSetting& s) { *value = s.uintValue; }) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::GetFloat(float* value)
{
    if (auto hr = m_server.Enter(Call("GetFloat", "in=" + FloatText(*value))))
        return *hr;
    return WithSetting([&](FakeZdsSetting& s) { *value = s.floatValue; }) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::PutBool(VARIANT_BOOL value)
{
    if (auto hr = m_server.Enter(Call("PutBool", Number(value))))
        return *hr;
    return WithSetting([&](FakeZdsSetting& s) { s.boolValue = value; }) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::PutUInt(uint32_t value)
{
    if (auto hr = m_server.Enter(Call("PutUInt", Number(value))))
        return *hr;
    return WithSetting([&](FakeZdsSetting& s) { s.uintValue = value; }) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::PutFloat(float value)
{
    if (auto hr = m_server.Enter(Call("PutFloat", FloatText(value))))
        return *hr;
    return WithSetting([&](FakeZdsSetting& s) { s.floatValue = value; }) ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::GetBlob(ZdsBlobRecord* record)
{
    if (auto hr = m_server.Enter(Call("GetBlob", RecordText(*record))))
        return *hr;
    if (auto reader = m_server.BlobReader())
        return reader(record);
    std::optional<std::vector<uint8_t>> blob;
    if (!WithSetting([&](FakeZdsSetting& s) { blob = s.blob; }))
        return E_FAIL;
    if (!blob)
        return S_OK;
    const uint32_t size = static_cast<uint32_t>(blob->size());
    if (record->array == nullptr || record->array->rgsabound[0].cElements < size) {
        // Too small for what is kept: the server hands out an array of its own.
        SafeArrayDestroy(record->array);
        SAFEARRAYBOUND bound{size, 0};
        record->array = SafeArrayCreate(VT_UI1, 1, &bound);
        if (record->array == nullptr)
            return E_OUTOFMEMORY;
    }
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(record->array, &data)))
        return E_FAIL;
    if (size != 0)
        std::memcpy(data, blob->data(), size);
    SafeArrayUnaccessData(record->array);
    record->count = size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsItem::PutBlob(ZdsBlobRecord record)
{
    if (auto hr = m_server.Enter(Call("PutBlob", RecordText(record))))
        return *hr;
    VARTYPE vt = VT_EMPTY;
    if (record.array == nullptr || FAILED(SafeArrayGetVartype(record.array, &vt)) || vt != VT_UI1 ||
        record.array->cDims != 1 || record.array->rgsabound[0].cElements < record.count)
        return E_INVALIDARG;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(record.array, &data)))
        return E_FAIL;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> blob(bytes, bytes + record.count);
    SafeArrayUnaccessData(record.array);
    return WithSetting([&](FakeZdsSetting& s) { s.blob = std::move(blob); }) ? S_OK : E_FAIL;
}

// Collections

CFakeZdsCollection::CFakeZdsCollection(CFakeZdsServer& server, const GUID* entry)
    : CFakeZdsObject(server, GUID_NULL), m_global(entry == nullptr), m_entry(entry != nullptr ? *entry : GUID_NULL)
{
}

HRESULT STDMETHODCALLTYPE CFakeZdsCollection::GetItem(int32_t settingId, IZdsSettingItem** item)
{
    *item = nullptr;
    if (auto hr = m_server.Enter("Collection.GetItem(" + (m_global ? std::string("global") : GuidText(m_entry)) +
                                 ", " + Number(settingId) + ")"))
        return *hr;
    Give<IZdsSettingItem>(m_server.Make<CFakeZdsItem>(m_global ? nullptr : &m_entry, settingId), item);
    return S_OK;
}

// Entries

CFakeZdsEntry::CFakeZdsEntry(CFakeZdsServer& server, const GUID& guid) : CFakeZdsObject(server, GUID_NULL), m_guid(guid)
{
}

HRESULT STDMETHODCALLTYPE CFakeZdsEntry::GetGuid(GUID* guid)
{
    if (auto hr = m_server.Enter("Entry.GetGuid(" + GuidText(m_guid) + ")"))
        return *hr;
    *guid = m_guid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsEntry::GetSettings(IZdsSettingsCollection** settings)
{
    *settings = nullptr;
    if (auto hr = m_server.Enter("Entry.GetSettings(" + GuidText(m_guid) + ")"))
        return *hr;
    Give<IZdsSettingsCollection>(m_server.Make<CFakeZdsCollection>(&m_guid), settings);
    return S_OK;
}

// The current entry

CFakeZdsSelection::CFakeZdsSelection(CFakeZdsServer& server) : CFakeZdsObject(server, GUID_NULL) {}

HRESULT STDMETHODCALLTYPE CFakeZdsSelection::GetCurrentEntry(IZdsSettingsEntry** entry)
{
    *entry = nullptr;
    if (auto hr = m_server.Enter("Selection.GetCurrentEntry()"))
        return *hr;
    GUID guid;
    {
        std::lock_guard<std::mutex> lock(m_server.Mutex());
        auto& entries = m_server.EntriesLocked();
        if (m_server.CurrentEntryLocked() >= entries.size())
            return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        guid = entries[m_server.CurrentEntryLocked()].guid;
    }
    Give<IZdsSettingsEntry>(m_server.Make<CFakeZdsEntry>(guid), entry);
    return S_OK;
}

// The root

CFakeZdsRoot::CFakeZdsRoot(CFakeZdsServer& server) : CFakeZdsObject(server, server.RootIid()) {}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::Open(const wchar_t* clientName)
{
    if (auto hr = m_server.Enter("Server.Open(" + Narrow(clientName) + ")"))
        return *hr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::GetSelection(IZdsSettingsSelection** selection)
{
    *selection = nullptr;
    if (auto hr = m_server.Enter("Server.GetSelection()"))
        return *hr;
    Give<IZdsSettingsSelection>(m_server.Make<CFakeZdsSelection>(), selection);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::GetEntryCount(uint32_t* count)
{
    if (auto hr = m_server.Enter("Server.GetEntryCount()"))
        return *hr;
    std::lock_guard<std::mutex> lock(m_server.Mutex());
    *count = static_cast<uint32_t>(m_server.EntriesLocked().size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::GetEntryAt(int32_t position, IZdsSettingsEntry** entry)
{
    *entry = nullptr;
    if (auto hr = m_server.Enter("Server.GetEntryAt(" + Number(position) + ")"))
        return *hr;
    GUID guid;
    {
        std::lock_guard<std::mutex> lock(m_server.Mutex());
        auto& entries = m_server.EntriesLocked();
        if (position < 0 || static_cast<size_t>(position) >= entries.size())
            return E_INVALIDARG;
        guid = entries[position].guid;
    }
    Give<IZdsSettingsEntry>(m_server.Make<CFakeZdsEntry>(guid), entry);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::GetEntry(const GUID* entryGuid, IZdsSettingsEntry** entry)
{
    *entry = nullptr;
    if (auto hr = m_server.Enter("Server.GetEntry(" + GuidText(*entryGuid) + ")"))
        return *hr;
    {
        std::lock_guard<std::mutex> lock(m_server.Mutex());
        if (m_server.FindEntryLocked(*entryGuid) == nullptr)
            return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    Give<IZdsSettingsEntry>(m_server.Make<CFakeZdsEntry>(*entryGuid), entry);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::GetGlobalSettings(IZdsSettingsCollection** settings)
{
    *settings = nullptr;
    if (auto hr = m_server.Enter("Server.GetGlobalSettings()"))
        return *hr;
    Give<IZdsSettingsCollection>(m_server.Make<CFakeZdsCollection>(nullptr), settings);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::Subscribe(IZdsSettingsEvents* const* sink)
{
    if (auto hr = m_server.Enter("Server.Subscribe()"))
        return *hr;
    if (sink == nullptr || *sink == nullptr)
        return E_POINTER;
    // As a server would, it asks the sink for the event interface.
    IZdsSettingsEvents* events = nullptr;
    HRESULT hr = (*sink)->QueryInterface(Rerezud::IID_IZdsSettingsEvents, reinterpret_cast<void**>(&events));
    if (FAILED(hr))
        return hr;
    m_server.Subscribe(events);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::Unsubscribe(IZdsSettingsEvents* const* sink)
{
    if (auto hr = m_server.Enter("Server.Unsubscribe()"))
        return *hr;
    if (sink == nullptr || *sink == nullptr)
        return E_POINTER;
    return m_server.Unsubscribe(*sink);
}

HRESULT STDMETHODCALLTYPE CFakeZdsRoot::AddEntry(BSTR name, const GUID* entryGuid, IZdsSettingsEntry** entry)
{
    *entry = nullptr;
    if (auto hr = m_server.Enter("Server.AddEntry(" + Narrow(name) + ", " + GuidText(*entryGuid) + ")"))
        return *hr;
    m_server.AddEntry(name != nullptr ? name : L"", *entryGuid);
    Give<IZdsSettingsEntry>(m_server.Make<CFakeZdsEntry>(*entryGuid), entry);
    return S_OK;
}

// The class factory

CFakeZdsFactory::CFakeZdsFactory(CFakeZdsServer& server) : CFakeZdsObject(server, IID_IClassFactory) {}

HRESULT STDMETHODCALLTYPE CFakeZdsFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    *object = nullptr;
    if (auto hr = m_server.Enter("Factory.CreateInstance(" + GuidText(riid) + ")"))
        return *hr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    CFakeZdsRoot* root = m_server.Make<CFakeZdsRoot>();
    HRESULT hr = root->QueryInterface(riid, object);
    root->Release();
    return hr;
}

} // namespace RzFake
