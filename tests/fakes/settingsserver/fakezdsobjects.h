#pragma once

// The server's COM objects. Each refers to the store of its CFakeZdsServer and counts
// its references there.

#include "tests/fakes/settingsserver/fakezdsserver.h"

#include <atomic>
#include <optional>
#include <string>

namespace RzFake {

#define RZ_FAKE_UNUSED(n) \
    HRESULT STDMETHODCALLTYPE Unused##n() override { return E_NOTIMPL; }

template <typename I>
class CFakeZdsObject : public I, public CFakeZdsObjectBase {
public:
    // iid: the one interface id it answers besides IUnknown (GUID_NULL for none).
    CFakeZdsObject(CFakeZdsServer& server, const IID& iid) : m_server(server), m_iid(iid)
    {
        m_server.CountAddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || (!IsEqualIID(m_iid, GUID_NULL) && IsEqualIID(riid, m_iid))) {
            *object = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        m_server.CountAddRef();
        return static_cast<ULONG>(++m_refs);
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG refs = m_refs.load();
        do {
            if (refs <= 0) {
                m_server.CountOverRelease();
                return 0;
            }
        } while (!m_refs.compare_exchange_weak(refs, refs - 1));
        m_server.CountRelease();
        return static_cast<ULONG>(refs - 1);
    }

protected:
    CFakeZdsServer& m_server;

private:
    const IID m_iid;
    std::atomic<LONG> m_refs{1};
};

class CFakeZdsItem final : public CFakeZdsObject<IZdsSettingItem> {
public:
    // entry: null for a global setting.
    CFakeZdsItem(CFakeZdsServer& server, const GUID* entry, int32_t settingId);

    RZ_FAKE_UNUSED(3) RZ_FAKE_UNUSED(4) RZ_FAKE_UNUSED(5) RZ_FAKE_UNUSED(6) RZ_FAKE_UNUSED(7)
    RZ_FAKE_UNUSED(8) RZ_FAKE_UNUSED(9) RZ_FAKE_UNUSED(10) RZ_FAKE_UNUSED(11) RZ_FAKE_UNUSED(12)
    RZ_FAKE_UNUSED(13) RZ_FAKE_UNUSED(14) RZ_FAKE_UNUSED(15) RZ_FAKE_UNUSED(16)
    HRESULT STDMETHODCALLTYPE GetBool(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetUInt(uint32_t* value) override;
    HRESULT STDMETHODCALLTYPE GetFloat(float* value) override;
    RZ_FAKE_UNUSED(20) RZ_FAKE_UNUSED(21) RZ_FAKE_UNUSED(22) RZ_FAKE_UNUSED(23)
    HRESULT STDMETHODCALLTYPE GetBlob(ZdsBlobRecord* record) override;
    HRESULT STDMETHODCALLTYPE PutBool(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE PutUInt(uint32_t value) override;
    HRESULT STDMETHODCALLTYPE PutFloat(float value) override;
    RZ_FAKE_UNUSED(28) RZ_FAKE_UNUSED(29) RZ_FAKE_UNUSED(30) RZ_FAKE_UNUSED(31)
    HRESULT STDMETHODCALLTYPE PutBlob(ZdsBlobRecord record) override;

private:
    std::string Call(const char* operation, const std::string& argument) const;
    // Runs change on the item's setting under the store's lock; false for a gone entry.
    template <typename Change>
    bool WithSetting(Change change);

    const bool m_global;
    const GUID m_entry;
    const int32_t m_settingId;
    const std::string m_label;  // "<owner>/<id>"
};

class CFakeZdsCollection final : public CFakeZdsObject<IZdsSettingsCollection> {
public:
    CFakeZdsCollection(CFakeZdsServer& server, const GUID* entry);

    RZ_FAKE_UNUSED(3) RZ_FAKE_UNUSED(4) RZ_FAKE_UNUSED(5) RZ_FAKE_UNUSED(6) RZ_FAKE_UNUSED(7) RZ_FAKE_UNUSED(8)
    HRESULT STDMETHODCALLTYPE GetItem(int32_t settingId, IZdsSettingItem** item) override;

private:
    const bool m_global;
    const GUID m_entry;
};

class CFakeZdsEntry final : public CFakeZdsObject<IZdsSettingsEntry> {
public:
    CFakeZdsEntry(CFakeZdsServer& server, const GUID& guid);

    RZ_FAKE_UNUSED(3) RZ_FAKE_UNUSED(4) RZ_FAKE_UNUSED(5) RZ_FAKE_UNUSED(6)
    HRESULT STDMETHODCALLTYPE GetGuid(GUID* guid) override;
    RZ_FAKE_UNUSED(8) RZ_FAKE_UNUSED(9)
    HRESULT STDMETHODCALLTYPE GetSettings(IZdsSettingsCollection** settings) override;

private:
    const GUID m_guid;
};

class CFakeZdsSelection final : public CFakeZdsObject<IZdsSettingsSelection> {
public:
    explicit CFakeZdsSelection(CFakeZdsServer& server);

    RZ_FAKE_UNUSED(3) RZ_FAKE_UNUSED(4) RZ_FAKE_UNUSED(5) RZ_FAKE_UNUSED(6) RZ_FAKE_UNUSED(7)
    RZ_FAKE_UNUSED(8) RZ_FAKE_UNUSED(9) RZ_FAKE_UNUSED(10) RZ_FAKE_UNUSED(11) RZ_FAKE_UNUSED(12)
    HRESULT STDMETHODCALLTYPE GetCurrentEntry(IZdsSettingsEntry** entry) override;
};

class CFakeZdsRoot final : public CFakeZdsObject<IZdsSettingsServer> {
public:
    explicit CFakeZdsRoot(CFakeZdsServer& server);

    RZ_FAKE_UNUSED(3) RZ_FAKE_UNUSED(4) RZ_FAKE_UNUSED(5) RZ_FAKE_UNUSED(6) RZ_FAKE_UNUSED(7)
    RZ_FAKE_UNUSED(8) RZ_FAKE_UNUSED(9) RZ_FAKE_UNUSED(10) RZ_FAKE_UNUSED(11) RZ_FAKE_UNUSED(12)
    HRESULT STDMETHODCALLTYPE GetSelection(IZdsSettingsSelection** selection) override;
    HRESULT STDMETHODCALLTYPE GetEntryCount(uint32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetEntryAt(int32_t position, IZdsSettingsEntry** entry) override;
    RZ_FAKE_UNUSED(16) RZ_FAKE_UNUSED(17)
    HRESULT STDMETHODCALLTYPE GetEntry(const GUID* entryGuid, IZdsSettingsEntry** entry) override;
    RZ_FAKE_UNUSED(19)
    HRESULT STDMETHODCALLTYPE GetGlobalSettings(IZdsSettingsCollection** settings) override;
    RZ_FAKE_UNUSED(21) RZ_FAKE_UNUSED(22) RZ_FAKE_UNUSED(23) RZ_FAKE_UNUSED(24)
    HRESULT STDMETHODCALLTYPE Subscribe(IZdsSettingsEvents* const* sink) override;
    HRESULT STDMETHODCALLTYPE Unsubscribe(IZdsSettingsEvents* const* sink) override;
    RZ_FAKE_UNUSED(27) RZ_FAKE_UNUSED(28) RZ_FAKE_UNUSED(29) RZ_FAKE_UNUSED(30) RZ_FAKE_UNUSED(31)
    RZ_FAKE_UNUSED(32) RZ_FAKE_UNUSED(33) RZ_FAKE_UNUSED(34) RZ_FAKE_UNUSED(35) RZ_FAKE_UNUSED(36)
    HRESULT STDMETHODCALLTYPE AddEntry(BSTR name, const GUID* entryGuid, IZdsSettingsEntry** entry) override;
    RZ_FAKE_UNUSED(38) RZ_FAKE_UNUSED(39) RZ_FAKE_UNUSED(40)
    HRESULT STDMETHODCALLTYPE Open(const wchar_t* clientName) override;
};

// Makes root objects for CoCreateInstance.
class CFakeZdsFactory final : public CFakeZdsObject<IClassFactory> {
public:
    explicit CFakeZdsFactory(CFakeZdsServer& server);
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

#undef RZ_FAKE_UNUSED

// Narrow form of a wide text (UTF-8).
std::string Narrow(const wchar_t* text);

} // namespace RzFake
