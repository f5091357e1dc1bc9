#include "casmore/rerezudmodule/rerezudmodulelib/source/smartpresetcontroller.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/createzdssettings.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/impulseresponsedatabase.h"

#include <vector>

namespace Rerezud {

const std::wstring SmartEntryName = L"Smart";
// {32838D31-A6B6-4BF7-8DC9-F32233E296A6}
const GUID SmartEntryGuid = {0x32838d31, 0xa6b6, 0x4bf7, {0x8d, 0xc9, 0xf3, 0x22, 0x33, 0xe2, 0x96, 0xa6}};

namespace {

using VendorDetection::kFeat_ImpulseResponseUpload;
using VendorDetection::kFeat_PresetsEnforced;
using VendorDetection::kFeat_SmartEntry;

// Setting indices of the settings client.
constexpr int32_t kSetLevel = 1;                     // per entry, float
constexpr int32_t kSetMode = 2;                      // per entry, unsigned
constexpr int32_t kSetImpulseResponsesOn = 3;        // global, bool
constexpr int32_t kSetImpulseResponseUploaded = 4;   // global, unsigned: 0 not yet, 1 sent
constexpr int32_t kSetImpulseResponseDatabase = 5;   // global, blob

std::atomic<SmartPreset> g_currentPreset{kSpeakerPreset};
static_assert(std::atomic<SmartPreset>::is_always_lock_free);

// Writes the current preset until it no longer changes under the write, so that a
// handler racing ApplyPreset never leaves a value of the former preset behind. Each pass
// writes one whole preset.
template <typename Write>
void WriteCurrentPreset(const Write& write)
{
    SmartPreset preset = g_currentPreset.load();
    for (;;) {
        write(preset);
        const SmartPreset now = g_currentPreset.load();
        if (now == preset)
            return;
        preset = now;
    }
}

} // namespace

SmartPreset CurrentSmartPreset()
{
    return g_currentPreset.load();
}

CSmartPresetController::~CSmartPresetController()
{
    if (m_settings)
        CloseSettings();
}

void CSmartPresetController::Initialize(VendorDetection::VendorCode vendorCode, std::wstring productId)
{
    const VendorDetection::VendorFeatures features = VendorDetection::GetVendorFeatures(vendorCode);
    const bool smartEntry = features.Has(kFeat_SmartEntry);
    const bool upload = features.Has(kFeat_ImpulseResponseUpload);
    const bool enabled = features.Has(kFeat_PresetsEnforced);

    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = enabled;
    if (!m_settings && (smartEntry || upload || enabled))
        m_settings = CreateZdsSettings(std::move(productId));
    if (m_settings && smartEntry)
        EnsureSmartEntry();
    if (m_settings && upload)
        UploadImpulseResponses();
    if (!enabled) {
        // Only a client subscribed by an earlier initialisation needs closing.
        if (m_changedToken != 0)
            CloseSettings();
        m_settings.reset();
    } else if (m_settings && m_changedToken == 0) {
        Subscribe();
    }
}

void CSmartPresetController::Uninitialize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_settings)
        CloseSettings();
}

bool CSmartPresetController::CloseWithin(DWORD timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_settings || CloseSettings(timeoutMs);
}

void CSmartPresetController::ApplyPreset(EndpointClass endpointClass)
{
    if (!m_enabled)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_settings)
        return;
    const bool headphone = endpointClass == EndpointClasses::Headphones || endpointClass == EndpointClasses::Headset ||
                           endpointClass == EndpointClasses::HeadphoneVariant;
    if (m_applied && headphone == m_headphone)
        return;
    m_applied = true;
    m_headphone = headphone;
    g_currentPreset.store(headphone ? kHeadphonePreset : kSpeakerPreset);
    WritePresetToCurrentEntry();
}

void CSmartPresetController::OnSettingsChanged()
{
    WritePresetToCurrentEntry();
}

void CSmartPresetController::OnSettingChanged(const GUID& entryGuid, int32_t index)
{
    if (index == kSetMode)
        WriteCurrentPreset([&](const SmartPreset& p) { m_settings->SetEntryUInt(entryGuid, kSetMode, p.mode); });
    else if (index == kSetLevel)
        WriteCurrentPreset([&](const SmartPreset& p) { m_settings->SetEntryFloat(entryGuid, kSetLevel, p.level); });
}

// Adds the entry with the speaker preset when the server lacks it; an entry left with
// both preset settings at zero gets its level back. A failed read (-1.0, 0xFFFFFFFF)
// never leads to a write.
void CSmartPresetController::EnsureSmartEntry()
{
    const int32_t count = m_settings->GetEntryCount();
    bool present = false;
    for (int32_t position = 0; position < count && !present; ++position)
        present = IsEqualGUID(m_settings->GetEntryGuid(position), SmartEntryGuid) != 0;
    if (!present) {
        m_settings->AddEntry(SmartEntryName, SmartEntryGuid);
        m_settings->SetEntryUInt(SmartEntryGuid, kSetMode, kSpeakerPreset.mode);
        m_settings->SetEntryFloat(SmartEntryGuid, kSetLevel, kSpeakerPreset.level);
    } else if (m_settings->GetEntryFloat(SmartEntryGuid, kSetLevel) == 0.0f &&
               m_settings->GetEntryUInt(SmartEntryGuid, kSetMode) == 0) {
        m_settings->SetEntryFloat(SmartEntryGuid, kSetLevel, kSpeakerPreset.level);
    }
}

// The upload state goes to 1 before the database is sent, so a failed upload is not
// tried again by later initialisations. A state that cannot be read (0xFFFFFFFF, or any
// negative value) leaves both settings alone until the next initialisation.
void CSmartPresetController::UploadImpulseResponses()
{
    const uint32_t state = m_settings->GetUInt(kSetImpulseResponseUploaded);
    if (static_cast<int32_t>(state) < 0)
        return;
    m_settings->SetBool(kSetImpulseResponsesOn, true);
    if (state != 0)
        return;
    m_settings->SetUInt(kSetImpulseResponseUploaded, 1);
    const auto database = ImpulseResponseDatabase();
    m_settings->SetBlob(kSetImpulseResponseDatabase, std::vector<uint8_t>(database.begin(), database.end()));
}

void CSmartPresetController::Subscribe()
{
    m_changedToken = m_settings->Changed.Add([this] { OnSettingsChanged(); });
    m_settingChangedToken = m_settings->SettingChanged.Add(
        [this](const GUID& entryGuid, int32_t index) { OnSettingChanged(entryGuid, index); });
    m_settings->Subscribe();
}

// Close first: once it returns no handler runs, so the client can go. False, with the
// client kept, when a handler still ran after timeoutMs.
bool CSmartPresetController::CloseSettings(DWORD timeoutMs)
{
    if (!m_settings->CloseWithin(timeoutMs))
        return false;
    m_settings->Changed.Remove(m_changedToken);
    m_settings->SettingChanged.Remove(m_settingChangedToken);
    m_changedToken = 0;
    m_settingChangedToken = 0;
    m_settings.reset();
    return true;
}

void CSmartPresetController::WritePresetToCurrentEntry()
{
    WriteCurrentPreset([this](const SmartPreset& p) {
        const GUID entry = m_settings->GetCurrentEntryGuid();
        m_settings->SetEntryUInt(entry, kSetMode, p.mode);
        m_settings->SetEntryFloat(entry, kSetLevel, p.level);
    });
}

} // namespace Rerezud
