#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/izdssettings.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/settingindextable.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingsserver.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingssink.h"
#include "common/comptr.h"

#include <memory>
#include <string>

namespace Rerezud {

// The COM client of one server generation. Construction creates and opens the server
// (with the client name, else with ""); whether that worked is told by IsConnected only,
// nothing is reported. Every operation walks from the server object to the item anew.
// GetEntryFloat1 and GetEntryUInt2 give their defaults here without calling the server;
// the facade (CZdsSettings) gives them meaning.
class CZdsSettingsImpl final : public IZdsSettings {
public:
    static std::unique_ptr<CZdsSettingsImpl> ConstructCurrent(const std::wstring& clientName,
                                                              SettingIndexTable table);
    static std::unique_ptr<CZdsSettingsImpl> ConstructLegacy(const std::wstring& clientName,
                                                             SettingIndexTable table);
    // Does not unsubscribe (Close does), but detaches the sink so that a server that kept
    // it reaches nothing.
    ~CZdsSettingsImpl() override;

    bool IsConnected() const override;
    void Subscribe() override;
    void Close() override;
    bool CloseWithin(DWORD timeoutMs) override;
    int32_t GetEntryCount() const override;
    GUID GetEntryGuid(int32_t position) const override;
    GUID GetCurrentEntryGuid() const override;
    void AddEntry(const std::wstring& name, const GUID& entryGuid) override;
    void SetEntryUInt(const GUID& entryGuid, int32_t index, uint32_t value) override;
    void SetEntryFloat(const GUID& entryGuid, int32_t index, float value) override;
    bool GetBool(int32_t index) const override;
    void SetBool(int32_t index, bool value) override;
    uint32_t GetUInt(int32_t index) const override;
    void SetUInt(int32_t index, uint32_t value) override;
    std::vector<uint8_t> GetBlob(int32_t index) const override;
    void SetBlob(int32_t index, const std::vector<uint8_t>& bytes) override;
    float GetEntryFloat(const GUID& entryGuid, int32_t index) const override;
    uint32_t GetEntryUInt(const GUID& entryGuid, int32_t index) const override;
    float GetEntryFloat1(const GUID& entryGuid) const override;
    uint32_t GetEntryUInt2(const GUID& entryGuid) const override;

    // The server setting id of a setting index; 0 for an index outside the table.
    int32_t GetSettingId(int32_t index) const;
    // The first setting index whose server setting id is the given one; 0 when none is.
    int32_t GetSettingIndex(int32_t settingId) const;
    void RaiseSettingChanged(const GUID& entryGuid, int32_t settingId);

    // The item of a global setting, or of a setting of one entry. E_FAIL without a server
    // (not reported); each failing server call is reported as a returned failure.
    HRESULT GetSettingItem(int32_t settingId, Common::ComPtr<IZdsSettingItem>& item) const;
    HRESULT GetEntrySettingItem(const GUID& entryGuid, int32_t settingId,
                                Common::ComPtr<IZdsSettingItem>& item) const;

private:
    enum class Generation { Current, Legacy };

    CZdsSettingsImpl(const std::wstring& clientName, SettingIndexTable table);
    void Connect(Generation generation);
    Common::ComPtr<IZdsSettingItem> GlobalItem(int32_t index) const;
    Common::ComPtr<IZdsSettingItem> EntryItem(const GUID& entryGuid, int32_t index) const;

    std::wstring m_clientName;
    Common::ComPtr<CZdsSettingsSink> m_sink;      // empty when unconnected
    Common::ComPtr<IZdsSettingsServer> m_server;  // empty when unconnected
    SettingIndexTable m_table;
};

} // namespace Rerezud
