#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingsimpl.h"

#include "common/failurereporting.h"
#include "common/uniqueresource.h"

#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace Rerezud {
namespace {

using Common::ComPtr;

constexpr uint32_t kBlobOffered = 0x100000;  // bytes offered to the server for a blob read
constexpr uint32_t kUIntDefault = 0xFFFFFFFF;
constexpr float kFloatDefault = -1.0f;

inline SAFEARRAY* NullArray() { return nullptr; }
inline void DestroyArray(SAFEARRAY* a) { ::SafeArrayDestroy(a); }
using UniqueSafeArray = Common::UniqueResource<SAFEARRAY*, DestroyArray, NullArray>;

inline BSTR NullBstr() { return nullptr; }
inline void FreeBstr(BSTR s) { ::SysFreeString(s); }
using UniqueBstr = Common::UniqueResource<BSTR, FreeBstr, NullBstr>;

// A server call that succeeds without giving its object is taken as failed.
template <typename T>
HRESULT Given(HRESULT hr, const ComPtr<T>& out)
{
    return SUCCEEDED(hr) && !out ? E_POINTER : hr;
}

// The size of the array's data in bytes.
size_t ArrayBytes(const SAFEARRAY* array)
{
    if (array->cDims == 0)
        return 0;
    size_t bytes = array->cbElements;
    for (USHORT d = 0; d < array->cDims; ++d)
        bytes *= array->rgsabound[d].cElements;
    return bytes;
}

// The last step of both item lookups; a failure is reported as returned.
HRESULT ItemIn(const ComPtr<IZdsSettingsCollection>& settings, int32_t settingId, ComPtr<IZdsSettingItem>& item)
{
    const HRESULT hr = RZ_RETURNED_IF_FAILED(Given(settings->GetItem(settingId, item.Put()), item));
    if (FAILED(hr)) {
        item.Reset();
        return hr;
    }
    return S_OK;
}

GUID GuidOf(const ComPtr<IZdsSettingsEntry>& entry)
{
    GUID guid = GUID_NULL;
    if (FAILED(entry->GetGuid(&guid)))
        return GUID_NULL;
    return guid;
}

} // namespace

std::unique_ptr<CZdsSettingsImpl> CZdsSettingsImpl::ConstructCurrent(const std::wstring& clientName,
                                                                     SettingIndexTable table)
{
    std::unique_ptr<CZdsSettingsImpl> impl(new CZdsSettingsImpl(clientName, std::move(table)));
    impl->Connect(Generation::Current);
    return impl;
}

std::unique_ptr<CZdsSettingsImpl> CZdsSettingsImpl::ConstructLegacy(const std::wstring& clientName,
                                                                    SettingIndexTable table)
{
    std::unique_ptr<CZdsSettingsImpl> impl(new CZdsSettingsImpl(clientName, std::move(table)));
    impl->Connect(Generation::Legacy);
    return impl;
}

CZdsSettingsImpl::CZdsSettingsImpl(const std::wstring& clientName, SettingIndexTable table)
    : m_clientName(clientName), m_table(std::move(table))
{
}

CZdsSettingsImpl::~CZdsSettingsImpl()
{
    if (m_sink)
        m_sink->Detach();
}

void CZdsSettingsImpl::Connect(Generation generation)
{
    const bool current = generation == Generation::Current;
    ComPtr<IZdsSettingsServer> server;
    HRESULT hr = ::CoCreateInstance(current ? CLSID_ZdsSettingsServerCurrent : CLSID_ZdsSettingsServerLegacy,
                                    nullptr, CLSCTX_INPROC_SERVER,
                                    current ? IID_IZdsSettingsServerCurrent : IID_IZdsSettingsServerLegacy,
                                    server.PutVoid());
    if (FAILED(Given(hr, server)))
        return;
    if (FAILED(server->Open(m_clientName.c_str())) && FAILED(server->Open(L"")))
        return;
    auto changed = [this] { Changed.Raise(); };
    auto settingChanged = [this](const GUID& entryGuid, int32_t settingId) {
        RaiseSettingChanged(entryGuid, settingId);
    };
    m_sink = current ? CZdsSettingsSink::MakeCurrent(changed, settingChanged)
                     : CZdsSettingsSink::MakeLegacy(changed, settingChanged);
    m_server = std::move(server);
}

bool CZdsSettingsImpl::IsConnected() const
{
    return m_server && m_sink;
}

void CZdsSettingsImpl::Subscribe()
{
    if (!IsConnected())
        return;
    IZdsSettingsEvents* events = m_sink.Get();
    m_server->Subscribe(&events);
}

void CZdsSettingsImpl::Close()
{
    CloseWithin(INFINITE);
}

bool CZdsSettingsImpl::CloseWithin(DWORD timeoutMs)
{
    // Deliveries end first: a handler running on the server's thread may still be using
    // the server that is released below.
    if (m_sink && !m_sink->Detach(timeoutMs))
        return false;
    if (IsConnected()) {
        IZdsSettingsEvents* events = m_sink.Get();
        m_server->Unsubscribe(&events);
    }
    m_server.Reset();
    m_sink.Reset();
    return true;
}

int32_t CZdsSettingsImpl::GetEntryCount() const
{
    if (!m_server)
        return 0;
    uint32_t count = 0;
    if (FAILED(RZ_RETURNED_IF_FAILED(m_server->GetEntryCount(&count))))
        return 0;
    return static_cast<int32_t>(count);
}

GUID CZdsSettingsImpl::GetEntryGuid(int32_t position) const
{
    ComPtr<IZdsSettingsEntry> entry;
    if (!m_server || FAILED(Given(m_server->GetEntryAt(position, entry.Put()), entry)))
        return GUID_NULL;
    return GuidOf(entry);
}

GUID CZdsSettingsImpl::GetCurrentEntryGuid() const
{
    ComPtr<IZdsSettingsSelection> selection;
    ComPtr<IZdsSettingsEntry> entry;
    if (!m_server || FAILED(Given(m_server->GetSelection(selection.Put()), selection)) ||
        FAILED(Given(selection->GetCurrentEntry(entry.Put()), entry)))
        return GUID_NULL;
    return GuidOf(entry);
}

void CZdsSettingsImpl::AddEntry(const std::wstring& name, const GUID& entryGuid)
{
    if (!m_server)
        return;
    UniqueBstr text(::SysAllocString(name.c_str()));
    if (!text) {
        // Without it the entry would be added under an empty name.
        RZ_LOG_IF_FAILED(E_OUTOFMEMORY);
        return;
    }
    ComPtr<IZdsSettingsEntry> entry;
    RZ_LOG_IF_FAILED(m_server->AddEntry(text.Get(), &entryGuid, entry.Put()));
}

HRESULT CZdsSettingsImpl::GetSettingItem(int32_t settingId, ComPtr<IZdsSettingItem>& item) const
{
    item.Reset();
    if (!m_server)
        return E_FAIL;
    ComPtr<IZdsSettingsCollection> settings;
    HRESULT hr = RZ_RETURNED_IF_FAILED(Given(m_server->GetGlobalSettings(settings.Put()), settings));
    if (FAILED(hr))
        return hr;
    return ItemIn(settings, settingId, item);
}

HRESULT CZdsSettingsImpl::GetEntrySettingItem(const GUID& entryGuid, int32_t settingId,
                                              ComPtr<IZdsSettingItem>& item) const
{
    item.Reset();
    if (!m_server)
        return E_FAIL;
    ComPtr<IZdsSettingsEntry> entry;
    HRESULT hr = RZ_RETURNED_IF_FAILED(Given(m_server->GetEntry(&entryGuid, entry.Put()), entry));
    if (FAILED(hr))
        return hr;
    ComPtr<IZdsSettingsCollection> settings;
    hr = RZ_RETURNED_IF_FAILED(Given(entry->GetSettings(settings.Put()), settings));
    if (FAILED(hr))
        return hr;
    return ItemIn(settings, settingId, item);
}

ComPtr<IZdsSettingItem> CZdsSettingsImpl::GlobalItem(int32_t index) const
{
    ComPtr<IZdsSettingItem> item;
    GetSettingItem(GetSettingId(index), item);
    return item;
}

ComPtr<IZdsSettingItem> CZdsSettingsImpl::EntryItem(const GUID& entryGuid, int32_t index) const
{
    ComPtr<IZdsSettingItem> item;
    GetEntrySettingItem(entryGuid, GetSettingId(index), item);
    return item;
}

// Reads start from the default, so that a failed lookup or getter leaves it.

bool CZdsSettingsImpl::GetBool(int32_t index) const
{
    VARIANT_BOOL value = VARIANT_FALSE;
    if (auto item = GlobalItem(index))
        RZ_LOG_IF_FAILED(item->GetBool(&value));
    return value == VARIANT_TRUE;
}

uint32_t CZdsSettingsImpl::GetUInt(int32_t index) const
{
    uint32_t value = kUIntDefault;
    if (auto item = GlobalItem(index))
        RZ_LOG_IF_FAILED(item->GetUInt(&value));
    return value;
}

float CZdsSettingsImpl::GetEntryFloat(const GUID& entryGuid, int32_t index) const
{
    float value = kFloatDefault;
    if (auto item = EntryItem(entryGuid, index))
        RZ_LOG_IF_FAILED(item->GetFloat(&value));
    return value;
}

uint32_t CZdsSettingsImpl::GetEntryUInt(const GUID& entryGuid, int32_t index) const
{
    uint32_t value = kUIntDefault;
    if (auto item = EntryItem(entryGuid, index))
        RZ_LOG_IF_FAILED(item->GetUInt(&value));
    return value;
}

void CZdsSettingsImpl::SetBool(int32_t index, bool value)
{
    if (auto item = GlobalItem(index))
        RZ_LOG_IF_FAILED(item->PutBool(value ? VARIANT_TRUE : VARIANT_FALSE));
}

void CZdsSettingsImpl::SetUInt(int32_t index, uint32_t value)
{
    if (auto item = GlobalItem(index))
        RZ_LOG_IF_FAILED(item->PutUInt(value));
}

void CZdsSettingsImpl::SetEntryUInt(const GUID& entryGuid, int32_t index, uint32_t value)
{
    if (auto item = EntryItem(entryGuid, index))
        RZ_LOG_IF_FAILED(item->PutUInt(value));
}

void CZdsSettingsImpl::SetEntryFloat(const GUID& entryGuid, int32_t index, float value)
{
    if (auto item = EntryItem(entryGuid, index))
        RZ_LOG_IF_FAILED(item->PutFloat(value));
}

void CZdsSettingsImpl::SetBlob(int32_t index, const std::vector<uint8_t>& bytes)
{
    auto item = GlobalItem(index);
    // A count that does not fit the record cannot be sent whole.
    if (!item || bytes.size() > std::numeric_limits<uint32_t>::max())
        return;
    const uint32_t count = static_cast<uint32_t>(bytes.size());
    SAFEARRAYBOUND bound{count, 0};
    UniqueSafeArray array(::SafeArrayCreate(VT_UI1, 1, &bound));
    void* data = nullptr;
    if (FAILED(::SafeArrayAccessData(array.Get(), &data)))
        return;
    if (count != 0)
        std::memcpy(data, bytes.data(), count);
    ::SafeArrayUnaccessData(array.Get());
    RZ_LOG_IF_FAILED(item->PutBlob(ZdsBlobRecord{array.Get(), count}));
}

std::vector<uint8_t> CZdsSettingsImpl::GetBlob(int32_t index) const
{
    auto item = GlobalItem(index);
    if (!item)
        return {};
    SAFEARRAYBOUND bound{kBlobOffered, 0};
    ZdsBlobRecord record{::SafeArrayCreate(VT_UI1, 1, &bound), kBlobOffered};
    if (record.array == nullptr)
        return {};
    const HRESULT hr = item->GetBlob(&record);
    // The server may have replaced the array: what the record holds now is ours.
    UniqueSafeArray array(record.array);
    if (FAILED(hr) || !array)
        return {};
    std::vector<uint8_t> bytes(std::min<size_t>(record.count, ArrayBytes(array.Get())));
    void* data = nullptr;
    if (FAILED(::SafeArrayAccessData(array.Get(), &data)))
        return {};
    if (data == nullptr)
        bytes.clear();
    if (!bytes.empty())
        std::memcpy(bytes.data(), data, bytes.size());
    ::SafeArrayUnaccessData(array.Get());
    return bytes;
}

float CZdsSettingsImpl::GetEntryFloat1(const GUID&) const
{
    return kFloatDefault;
}

uint32_t CZdsSettingsImpl::GetEntryUInt2(const GUID&) const
{
    return kUIntDefault;
}

int32_t CZdsSettingsImpl::GetSettingId(int32_t index) const
{
    for (const auto& [settingIndex, settingId] : m_table)
        if (settingIndex == index)
            return settingId;
    return 0;
}

int32_t CZdsSettingsImpl::GetSettingIndex(int32_t settingId) const
{
    for (const auto& [settingIndex, id] : m_table)
        if (id == settingId)
            return settingIndex;
    return 0;
}

void CZdsSettingsImpl::RaiseSettingChanged(const GUID& entryGuid, int32_t settingId)
{
    SettingChanged.Raise(entryGuid, GetSettingIndex(settingId));
}

} // namespace Rerezud
