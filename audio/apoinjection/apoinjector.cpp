#include "audio/apoinjection/apoinjector.h"

#include "audio/apoinjection/apopropertykeys.h"
#include "audio/endpoints/endpointproperties.h"
#include "audio/endpoints/policyconfig.h"
#include "common/comptr.h"
#include "common/guid.h"
#include "common/propvariant.h"
#include "common/report.h"

#include <windows.h>

#include <array>
#include <cstring>

namespace ApoInjection {
namespace {

constexpr char kInstall[] = "ApoInjection::CApoInjector::Install";
constexpr char kRestore[] = "ApoInjection::CApoInjector::Restore";
constexpr char kIsInstalled[] = "ApoInjection::CApoInjector::IsInstalled";

constexpr bool kEffectsStore = true;
constexpr bool kDeviceStore = false;

void SleepFor(unsigned milliseconds) { ::Sleep(milliseconds); }

enum class Kind { String, StringVector, Number };

// One previous value and the backup key that keeps it. Backup pids 8, 9 and 11 each keep
// two rows; the kind tells them apart on the way back. Other programs of the product read
// this layout from endpoints, so it stays as it is.
struct BackupRow {
    PROPERTYKEY endpointKey;
    PROPERTYKEY backupKey;
    Kind kind;
    bool store;
};

constexpr std::array<BackupRow, 13> kBackupRows = {{
    {PKEY_FX_StreamEffectClsid, BackupKey(5), Kind::String, kEffectsStore},
    {PKEY_FX_ModeEffectClsid, BackupKey(6), Kind::String, kEffectsStore},
    {PKEY_FX_EndpointEffectClsid, BackupKey(7), Kind::String, kEffectsStore},
    {PKEY_FX_Offload_StreamEffectClsid, BackupKey(8), Kind::String, kEffectsStore},
    {PKEY_FX_Offload_ModeEffectClsid, BackupKey(9), Kind::String, kEffectsStore},
    {PKEY_FX_UserInterfaceClsid, BackupKey(3), Kind::String, kEffectsStore},
    {PKEY_SFX_ProcessingModes_Supported_For_Streaming, BackupKey(8), Kind::StringVector, kEffectsStore},
    {PKEY_MFX_ProcessingModes_Supported_For_Streaming, BackupKey(9), Kind::StringVector, kEffectsStore},
    {PKEY_EFX_ProcessingModes_Supported_For_Streaming, BackupKey(10), Kind::StringVector, kEffectsStore},
    {PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming, BackupKey(11), Kind::StringVector, kEffectsStore},
    {PKEY_MFX_Offload_ProcessingModes_Supported_For_Streaming, BackupKey(12), Kind::StringVector, kEffectsStore},
    {kAudioEndpointDisableSysFx, BackupKey(11), Kind::Number, kEffectsStore},
    {ApoInstallMarkerKey, BackupKey(12), Kind::String, kDeviceStore},
}};

// The class-id keys in argument order, each with the processing-mode list of its effect.
struct EffectSlot {
    PROPERTYKEY clsidKey;
    PROPERTYKEY modesKey;
};
constexpr std::array<EffectSlot, 5> kEffectSlots = {{
    {PKEY_FX_StreamEffectClsid, PKEY_SFX_ProcessingModes_Supported_For_Streaming},
    {PKEY_FX_ModeEffectClsid, PKEY_MFX_ProcessingModes_Supported_For_Streaming},
    {PKEY_FX_EndpointEffectClsid, PKEY_EFX_ProcessingModes_Supported_For_Streaming},
    {PKEY_FX_Offload_StreamEffectClsid, PKEY_SFX_Offload_ProcessingModes_Supported_For_Streaming},
    {PKEY_FX_Offload_ModeEffectClsid, PKEY_MFX_Offload_ProcessingModes_Supported_For_Streaming},
}};

bool IsOfKind(const PROPVARIANT& v, Kind kind)
{
    switch (kind) {
    case Kind::String: return v.vt == VT_LPWSTR && v.pwszVal != nullptr;
    case Kind::StringVector: return v.vt == (VT_VECTOR | VT_LPWSTR) && v.calpwstr.pElems != nullptr;
    case Kind::Number: return v.vt == VT_UI4;
    }
    return false;
}

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// One expected class id as the caller gave it.
struct ClassId {
    const wchar_t* text = nullptr;  // null: empty or absent
    GUID guid = {};
    bool valid = true;  // false: a text that does not read as a GUID (reported)

    bool IsZero() const { return IsEqualGUID(guid, GUID{}); }
    // Install writes only a class id whose halves are both non-zero.
    bool IsWritable() const
    {
        static constexpr unsigned char kZero[8] = {};
        return text != nullptr && valid && std::memcmp(&guid, kZero, 8) != 0 &&
               std::memcmp(guid.Data4, kZero, 8) != 0;
    }
};

using ClassIds = std::array<ClassId, 5>;

ClassIds ParseClassIds(const std::wstring& stream, const std::wstring& mode, const std::wstring& endpoint,
                       const std::optional<std::wstring>& offloadStream,
                       const std::optional<std::wstring>& offloadMode)
{
    const std::wstring* texts[5] = {&stream, &mode, &endpoint, offloadStream ? &*offloadStream : nullptr,
                                    offloadMode ? &*offloadMode : nullptr};
    ClassIds ids;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (texts[i] == nullptr || texts[i]->empty())
            continue;
        ids[i].text = texts[i]->c_str();
        ids[i].valid = Common::GUID::StringToGuid(ids[i].text, ids[i].guid) == Common::NoError;
    }
    return ids;
}

HRESULT CreatePolicyConfig(Common::ComPtr<IPolicyConfig>& policy)
{
    return CoCreateInstance(kPolicyConfigClassId, nullptr, CLSCTX_ALL, kPolicyConfigInterfaceId, policy.PutVoid());
}

int ReportFailedCall(const char* function, int code, const char* call, HRESULT hr)
{
    return Common::ReportError(function, code, L"%S returned 0x%08X (%s)", call, static_cast<unsigned>(hr),
                               Common::HResultText(hr));
}

int ReportNoPolicyConfig(const char* function, HRESULT hr)
{
    return ReportFailedCall(function, Common::Unavailable, "CoCreateInstance(PolicyConfig)", hr);
}

// Reads one property; a failure is reported under function with code 6.
int Read(IPolicyConfig* policy, const char* function, const wchar_t* id, bool store, const PROPERTYKEY& key,
         Common::UniquePropVariant& value)
{
    HRESULT hr = policy->GetPropertyValue(id, store, key, value.Put());
    if (FAILED(hr)) {
        value.Reset();
        return ReportFailedCall(function, Common::CannotRead, "IPolicyConfig::GetPropertyValue", hr);
    }
    return Common::NoError;
}

bool IsFlagSet(const PROPVARIANT& v) { return v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE; }

// How a write of a plan depends on the ones before it.
enum class WriteRule {
    StopsOnFailure,  // a failure ends the writing: nothing after it is written
    GoesOn,          // a failure is reported and the writing goes on
    // After the endpoint has been shown again: the writes that end the operation.
    Ends,    // only when every call before it went through, the show included
    Undoes,  // only when a call before it failed
};

int ReportFailedWrite(const char* function, const wchar_t* id, bool store, const PROPERTYKEY& key, HRESULT hr)
{
    wchar_t fmtid[Common::GUID::kTextSize] = L"?";
    Common::GUID::ToString(key.fmtid, fmtid, Common::GUID::kTextSize);
    return Common::ReportError(function, Common::CannotWrite,
                               L"SetEndpointFxProperty(%s, %S %s,%u) returned 0x%08X (%s)", id,
                               store == kEffectsStore ? "fx" : "device", fmtid, static_cast<unsigned>(key.pid),
                               static_cast<unsigned>(hr), Common::HResultText(hr));
}

int ReportFailedVisibility(const char* function, const wchar_t* id, bool visible, HRESULT hr)
{
    return Common::ReportError(function, Common::CannotWrite,
                               L"IPolicyConfig::SetEndpointVisibility(%s, %S) returned 0x%08X (%s)", id,
                               visible ? "TRUE" : "FALSE", static_cast<unsigned>(hr), Common::HResultText(hr));
}

// The changes of one operation, planned in full before the endpoint is touched. Values
// are borrowed: they live in the operation's locals until Apply has returned.
class ChangePlan {
public:
    // Fixed room (Install plans at most 28 writes, Restore 15): planning cannot fail, so
    // nothing is left half planned.
    static constexpr size_t kCapacity = 32;

    // undo: for an Ends write, the value that puts it back when a later Ends write fails.
    void Add(WriteRule rule, bool store, const PROPERTYKEY& key, const PROPVARIANT& value,
             const PROPVARIANT* undo = nullptr)
    {
        if (m_count < kCapacity)
            m_writes[m_count++] = {rule, store, key, &value, undo};
    }

    // Hides the endpoint, writes the changes in order by each write's rule, waits for the
    // endpoint to settle and shows it again, trying the show up to kShowTries times, each
    // after the wait; then writes what ends the operation. A refused hide writes nothing,
    // and a failure that stops the writing leaves out the ending too; an Ends write that
    // fails puts the ones before it back. The endpoint therefore never counts as finished
    // while it may still be hidden. Each failure is reported once; 0 when the operation
    // ended whole (a show that went through on a later try included), else 7.
    int Apply(IPolicyConfig* policy, const char* function, const wchar_t* id, CApoInjector::WaitFunction wait) const
    {
        HRESULT hr = policy->SetEndpointVisibility(id, FALSE);
        if (FAILED(hr))
            ReportFailedVisibility(function, id, false, hr);
        bool stopped = FAILED(hr);
        bool failed = stopped;
        for (size_t i = 0; !stopped && i < m_count; ++i) {
            const Write& w = m_writes[i];
            if (w.rule == WriteRule::Ends || w.rule == WriteRule::Undoes)
                continue;
            if (!Put(function, id, w)) {
                failed = true;
                stopped = w.rule == WriteRule::StopsOnFailure;
            }
        }
        if (!Show(policy, function, id, wait))
            failed = true;
        if (stopped)
            return Common::CannotWrite;
        return End(function, id, failed) && !failed ? Common::NoError : Common::CannotWrite;
    }

private:
    struct Write {
        WriteRule rule;
        bool store;
        PROPERTYKEY key;
        const PROPVARIANT* value;
        const PROPVARIANT* undo;
    };

    // False when refused (reported).
    static bool Put(const char* function, const wchar_t* id, const Write& w)
    {
        HRESULT hr = SetEndpointFxProperty(id, w.store, w.key, w.value);
        if (SUCCEEDED(hr))
            return true;
        ReportFailedWrite(function, id, w.store, w.key, hr);
        return false;
    }

    // The writes that end the operation: the Ends ones when every call before went
    // through (one that is refused puts back the ones before it), otherwise the Undoes
    // ones. False when a write was refused.
    bool End(const char* function, const wchar_t* id, bool failed) const
    {
        const Write* ended[kCapacity];
        size_t endedCount = 0;
        bool allWent = true;
        for (size_t i = 0; i < m_count; ++i) {
            const Write& w = m_writes[i];
            const bool due = w.rule == WriteRule::Ends ? !failed : w.rule == WriteRule::Undoes && failed;
            if (!due)
                continue;
            if (Put(function, id, w)) {
                ended[endedCount++] = &w;
                continue;
            }
            allWent = false;
            failed = true;
            while (endedCount > 0) {
                const Write* done = ended[--endedCount];
                if (done->undo != nullptr)
                    Put(function, id, {done->rule, done->store, done->key, done->undo, nullptr});
            }
        }
        return allWent;
    }

    // A hidden endpoint is gone from every application and brings the module no further
    // event, so a refused show is tried again, after another settle wait.
    static bool Show(IPolicyConfig* policy, const char* function, const wchar_t* id, CApoInjector::WaitFunction wait)
    {
        for (unsigned attempt = 0; attempt < CApoInjector::kShowTries; ++attempt) {
            wait(CApoInjector::kSettleMilliseconds);
            HRESULT hr = policy->SetEndpointVisibility(id, TRUE);
            if (SUCCEEDED(hr))
                return true;
            ReportFailedVisibility(function, id, true, hr);
        }
        return false;
    }

    std::array<Write, kCapacity> m_writes{};
    size_t m_count = 0;
};

// Values that borrow what they point to; never cleared.
PROPVARIANT StringValue(const wchar_t* text)
{
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_LPWSTR;
    v.pwszVal = const_cast<wchar_t*>(text);
    return v;
}

PROPVARIANT StringVectorValue(wchar_t** texts, ULONG count)
{
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_VECTOR | VT_LPWSTR;
    v.calpwstr.cElems = count;
    v.calpwstr.pElems = texts;
    return v;
}

PROPVARIANT FlagValue(bool set)
{
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = set ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

PROPVARIANT NumberValue(ULONG number)
{
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_UI4;
    v.ulVal = number;
    return v;
}

// Answers IsInstalled through an existing policy object. 0 with the answer in installed,
// or 6 (reported under function) when a read fails.
int CheckInstalled(IPolicyConfig* policy, const char* function, const wchar_t* id, const wchar_t* marker,
                   const ClassIds& ids, bool& installed)
{
    installed = false;
    Common::UniquePropVariant stored;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i].valid)
            return Common::NoError;
        if (ids[i].IsZero())
            continue;
        int rc = Read(policy, function, id, kEffectsStore, kEffectSlots[i].clsidKey, stored);
        if (rc != Common::NoError)
            return rc;
        wchar_t expected[260];
        if (Common::GUID::ToString(ids[i].guid, expected, 260) != Common::NoError)
            return Common::NoError;
        const PROPVARIANT& v = stored.Get();
        if (v.vt != VT_LPWSTR || v.pwszVal == nullptr || !EqualsIgnoringCase(v.pwszVal, expected))
            return Common::NoError;
    }
    int rc = Read(policy, function, id, kDeviceStore, ApoInstallMarkerKey, stored);
    if (rc != Common::NoError)
        return rc;
    const PROPVARIANT& v = stored.Get();
    if (marker != nullptr)
        installed = v.vt == VT_LPWSTR && v.pwszVal != nullptr && EqualsIgnoringCase(v.pwszVal, marker);
    else
        installed = v.vt == VT_EMPTY || (v.vt == VT_LPWSTR && (v.pwszVal == nullptr || v.pwszVal[0] == L'\0'));
    return Common::NoError;
}

} // namespace

CApoInjector::CApoInjector() : m_wait(&SleepFor) {}

CApoInjector::CApoInjector(WaitFunction wait) : m_wait(wait != nullptr ? wait : &SleepFor) {}

CInstalledCheck::CInstalledCheck(const wchar_t* marker, std::wstring streamClsid, std::wstring modeClsid,
                                 std::wstring endpointClsid, std::optional<std::wstring> offloadStreamClsid,
                                 std::optional<std::wstring> offloadModeClsid)
    : m_marker(marker != nullptr ? std::optional<std::wstring>(marker) : std::nullopt),
      m_stream(std::move(streamClsid)),
      m_mode(std::move(modeClsid)),
      m_endpoint(std::move(endpointClsid)),
      m_offloadStream(std::move(offloadStreamClsid)),
      m_offloadMode(std::move(offloadModeClsid))
{
}

bool CInstalledCheck::IsInstalled(const wchar_t* endpointId)
{
    if (endpointId == nullptr)
        return false;
    ClassIds ids = ParseClassIds(m_stream, m_mode, m_endpoint, m_offloadStream, m_offloadMode);
    for (const ClassId& c : ids)
        if (!c.valid)
            return false;
    if (!m_policy) {
        HRESULT hr = CreatePolicyConfig(m_policy);
        if (FAILED(hr)) {
            ReportNoPolicyConfig(kIsInstalled, hr);
            return false;
        }
    }
    bool installed = false;
    return CheckInstalled(m_policy.Get(), kIsInstalled, endpointId,
                          m_marker ? m_marker->c_str() : nullptr, ids, installed) == Common::NoError &&
           installed;
}

bool CApoInjector::IsInstalled(const wchar_t* endpointId, const wchar_t* marker, const std::wstring& streamClsid,
                               const std::wstring& modeClsid, const std::wstring& endpointClsid,
                               const std::optional<std::wstring>& offloadStreamClsid,
                               const std::optional<std::wstring>& offloadModeClsid)
{
    return CInstalledCheck(marker, streamClsid, modeClsid, endpointClsid, offloadStreamClsid, offloadModeClsid)
        .IsInstalled(endpointId);
}

int CApoInjector::Install(const wchar_t* endpointId, const wchar_t* marker, const std::wstring& streamClsid,
                          const std::wstring& modeClsid, const std::wstring& endpointClsid,
                          const std::optional<std::wstring>& offloadStreamClsid,
                          const std::optional<std::wstring>& offloadModeClsid)
{
    if (endpointId == nullptr)
        return Common::ReportError(kInstall, Common::CannotRead, nullptr);
    if (IsInstalled(endpointId, marker, streamClsid, modeClsid, endpointClsid, offloadStreamClsid, offloadModeClsid))
        return Common::ReportError(kInstall, Common::AlreadyExists, L"APOs on this device are already installed");
    ClassIds ids = ParseClassIds(streamClsid, modeClsid, endpointClsid, offloadStreamClsid, offloadModeClsid);
    Common::ComPtr<IPolicyConfig> policy;
    HRESULT hr = CreatePolicyConfig(policy);
    if (FAILED(hr))
        return ReportNoPolicyConfig(kInstall, hr);
    // Everything is read before the first change: a value that cannot be read must not
    // become a backup of "absent", which a later Restore would write back.
    Common::UniquePropVariant flag;
    int rc = Read(policy.Get(), kInstall, endpointId, kDeviceStore, ApoBackedUpFlagKey, flag);
    if (rc != Common::NoError)
        return rc;
    const bool takeBackup = !IsFlagSet(flag.Get());
    std::array<Common::UniquePropVariant, kBackupRows.size()> previous;
    if (takeBackup) {
        for (size_t i = 0; i < kBackupRows.size(); ++i) {
            rc = Read(policy.Get(), kInstall, endpointId, kBackupRows[i].store, kBackupRows[i].endpointKey,
                      previous[i]);
            if (rc != Common::NoError)
                return rc;
        }
    }

    const PROPVARIANT backedUp = FlagValue(true);
    wchar_t* modeList[1] = {const_cast<wchar_t*>(kDefaultProcessingMode)};
    const PROPVARIANT modes = StringVectorValue(modeList, 1);
    std::array<PROPVARIANT, 5> clsids;
    const PROPVARIANT noPage = StringValue(L"");
    const PROPVARIANT effectsOn = NumberValue(0);
    const PROPVARIANT markerValue = StringValue(marker != nullptr ? marker : L"");
    PROPVARIANT noMarker;
    PropVariantInit(&noMarker);

    ChangePlan plan;
    if (takeBackup) {
        // A row whose endpoint key is missing or of another kind keeps its older backup.
        // A failure on the way stops before any endpoint key changes and leaves the flag
        // unset, so the next Install takes the backup again.
        for (size_t i = 0; i < kBackupRows.size(); ++i)
            if (IsOfKind(previous[i].Get(), kBackupRows[i].kind))
                plan.Add(WriteRule::StopsOnFailure, kBackupRows[i].store, kBackupRows[i].backupKey,
                         previous[i].Get());
        plan.Add(WriteRule::StopsOnFailure, kDeviceStore, ApoBackedUpFlagKey, backedUp);
    }
    // Once the backup stands, one refused value does not keep the others off the endpoint.
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i].IsWritable())
            continue;
        clsids[i] = StringValue(ids[i].text);
        plan.Add(WriteRule::GoesOn, kEffectsStore, kEffectSlots[i].clsidKey, clsids[i]);
        plan.Add(WriteRule::GoesOn, kEffectsStore, kEffectSlots[i].modesKey, modes);
    }
    plan.Add(WriteRule::GoesOn, kEffectsStore, PKEY_FX_UserInterfaceClsid, noPage);
    plan.Add(WriteRule::GoesOn, kEffectsStore, kAudioEndpointDisableSysFx, effectsOn);
    // The marker last, once the endpoint is shown again, and only on a whole installation:
    // a partial or still hidden one is not taken for installed, so the next Install tries
    // again. The marker of an earlier installation would make it look whole; it is removed
    // then (the backup keeps the endpoint's own).
    plan.Add(WriteRule::Ends, kDeviceStore, ApoInstallMarkerKey, markerValue);
    plan.Add(WriteRule::Undoes, kDeviceStore, ApoInstallMarkerKey, noMarker);
    return plan.Apply(policy.Get(), kInstall, endpointId, m_wait);
}

int CApoInjector::Restore(const wchar_t* endpointId)
{
    if (endpointId == nullptr)
        return Common::ReportError(kRestore, Common::CannotRead, nullptr);
    Common::ComPtr<IPolicyConfig> policy;
    HRESULT hr = CreatePolicyConfig(policy);
    if (FAILED(hr))
        return ReportNoPolicyConfig(kRestore, hr);

    Common::UniquePropVariant flag;
    int rc = Read(policy.Get(), kRestore, endpointId, kDeviceStore, ApoBackedUpFlagKey, flag);
    if (rc != Common::NoError)
        return rc;
    // Without a backup, copying the backup keys back would empty the endpoint's effect keys.
    if (!IsFlagSet(flag.Get()))
        return Common::ReportError(kRestore, Common::InvalidOperation, L"No APO backup on this device to restore");
    std::array<Common::UniquePropVariant, kBackupRows.size()> backup;
    for (size_t i = 0; i < kBackupRows.size(); ++i) {
        rc = Read(policy.Get(), kRestore, endpointId, kBackupRows[i].store, kBackupRows[i].backupKey, backup[i]);
        if (rc != Common::NoError)
            return rc;
    }

    const PROPVARIANT notBackedUp = FlagValue(false);
    const PROPVARIANT backedUp = FlagValue(true);
    const PROPVARIANT none = StringValue(L"none");

    ChangePlan plan;
    // A backup of the row's own kind goes back, and so does an empty one: the key was
    // absent before. A backup of the other row sharing the pid is left alone. Every row is
    // tried, whatever happened to the one before.
    for (size_t i = 0; i < kBackupRows.size(); ++i) {
        const PROPVARIANT& v = backup[i].Get();
        if (v.vt == VT_EMPTY || IsOfKind(v, kBackupRows[i].kind))
            plan.Add(WriteRule::GoesOn, kBackupRows[i].store, kBackupRows[i].endpointKey, v);
    }
    // Cleared only once every row is back and the endpoint shown again, so a Restore that
    // failed on the way can be run again; the flag first, so the marker backup is never
    // "none" while the flag is set, and set again when "none" is refused.
    plan.Add(WriteRule::Ends, kDeviceStore, ApoBackedUpFlagKey, notBackedUp, &backedUp);
    plan.Add(WriteRule::Ends, kDeviceStore, BackupKey(12), none);
    return plan.Apply(policy.Get(), kRestore, endpointId, m_wait);
}

} // namespace ApoInjection
