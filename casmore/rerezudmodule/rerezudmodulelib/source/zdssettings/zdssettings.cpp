#include "casmore/rerezudmodule/rerezudmodulelib/source/zdssettings/zdssettings.h"

#include <utility>

namespace Rerezud {

std::unique_ptr<CZdsSettings> CZdsSettings::ConstructCurrent(const std::wstring& clientName)
{
    return std::unique_ptr<CZdsSettings>(
        new CZdsSettings(CZdsSettingsImpl::ConstructCurrent(clientName, CurrentSettingIndexTable())));
}

std::unique_ptr<CZdsSettings> CZdsSettings::ConstructLegacy(const std::wstring& clientName)
{
    return std::unique_ptr<CZdsSettings>(
        new CZdsSettings(CZdsSettingsImpl::ConstructLegacy(clientName, LegacySettingIndexTable())));
}

// The forwarding handlers live and die with the implementation: their tokens are not kept.
CZdsSettings::CZdsSettings(std::unique_ptr<CZdsSettingsImpl> impl) : m_impl(std::move(impl))
{
    m_impl->Changed.Add([this] { ForwardChanged(); });
    m_impl->SettingChanged.Add(
        [this](const GUID& entryGuid, int32_t index) { ForwardSettingChanged(entryGuid, index); });
}

// The implementation goes first, before the events it raises into. It stays reachable
// through m_impl while it is destroyed: its destructor waits out deliveries whose handlers
// may still call back into this client (reset() would clear the pointer before that).
CZdsSettings::~CZdsSettings()
{
    delete m_impl.get();
    m_impl.release();
}

void CZdsSettings::ForwardChanged()
{
    Changed.Raise();
}

void CZdsSettings::ForwardSettingChanged(const GUID& entryGuid, int32_t index)
{
    SettingChanged.Raise(entryGuid, index);
}

bool CZdsSettings::IsConnected() const { return m_impl->IsConnected(); }
void CZdsSettings::Subscribe() { m_impl->Subscribe(); }
void CZdsSettings::Close() { m_impl->Close(); }
bool CZdsSettings::CloseWithin(DWORD timeoutMs) { return m_impl->CloseWithin(timeoutMs); }
int32_t CZdsSettings::GetEntryCount() const { return m_impl->GetEntryCount(); }
GUID CZdsSettings::GetEntryGuid(int32_t position) const { return m_impl->GetEntryGuid(position); }
GUID CZdsSettings::GetCurrentEntryGuid() const { return m_impl->GetCurrentEntryGuid(); }
void CZdsSettings::AddEntry(const std::wstring& name, const GUID& entryGuid) { m_impl->AddEntry(name, entryGuid); }
bool CZdsSettings::GetBool(int32_t index) const { return m_impl->GetBool(index); }
void CZdsSettings::SetBool(int32_t index, bool value) { m_impl->SetBool(index, value); }
uint32_t CZdsSettings::GetUInt(int32_t index) const { return m_impl->GetUInt(index); }
void CZdsSettings::SetUInt(int32_t index, uint32_t value) { m_impl->SetUInt(index, value); }
std::vector<uint8_t> CZdsSettings::GetBlob(int32_t index) const { return m_impl->GetBlob(index); }

void CZdsSettings::SetEntryUInt(const GUID& entryGuid, int32_t index, uint32_t value)
{
    m_impl->SetEntryUInt(entryGuid, index, value);
}

void CZdsSettings::SetEntryFloat(const GUID& entryGuid, int32_t index, float value)
{
    m_impl->SetEntryFloat(entryGuid, index, value);
}

void CZdsSettings::SetBlob(int32_t index, const std::vector<uint8_t>& bytes)
{
    m_impl->SetBlob(index, bytes);
}

float CZdsSettings::GetEntryFloat(const GUID& entryGuid, int32_t index) const
{
    return m_impl->GetEntryFloat(entryGuid, index);
}

uint32_t CZdsSettings::GetEntryUInt(const GUID& entryGuid, int32_t index) const
{
    return m_impl->GetEntryUInt(entryGuid, index);
}

float CZdsSettings::GetEntryFloat1(const GUID& entryGuid) const
{
    return m_impl->GetEntryFloat(entryGuid, 1);
}

uint32_t CZdsSettings::GetEntryUInt2(const GUID& entryGuid) const
{
    return m_impl->GetEntryUInt(entryGuid, 2);
}

} // namespace Rerezud
