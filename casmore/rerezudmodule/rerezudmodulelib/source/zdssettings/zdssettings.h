#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/izdssettings.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettingsimpl.h"

#include <memory>
#include <string>

namespace Rerezud {

// The settings client as its users hold it: one generation's implementation, whose
// events it raises again as its own. Build the current generation first and fall back to
// the legacy one when the current one is not connected.
class CZdsSettings final : public IZdsSettings {
public:
    static std::unique_ptr<CZdsSettings> ConstructCurrent(const std::wstring& clientName);
    static std::unique_ptr<CZdsSettings> ConstructLegacy(const std::wstring& clientName);
    ~CZdsSettings() override;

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
    // GetEntryFloat(entry, 1) and GetEntryUInt(entry, 2).
    float GetEntryFloat1(const GUID& entryGuid) const override;
    uint32_t GetEntryUInt2(const GUID& entryGuid) const override;

private:
    explicit CZdsSettings(std::unique_ptr<CZdsSettingsImpl> impl);
    void ForwardChanged();
    void ForwardSettingChanged(const GUID& entryGuid, int32_t index);

    std::unique_ptr<CZdsSettingsImpl> m_impl;
};

} // namespace Rerezud
