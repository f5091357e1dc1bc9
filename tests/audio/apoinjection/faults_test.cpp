// Every failing policy-configuration call at each step of Install and Restore: the endpoint
// is left visible, and either as it was or with its backup intact, never with effect keys
// lost.
#include "tests/audio/apoinjection/injectorfixture.h"

#include "common/report.h"

#include <gmock/gmock.h>

#include <cstring>
#include <utility>

using namespace ApoInjection;
using namespace InjectorTest;
using FakeAudio::Op;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr HRESULT kFault = E_ACCESSDENIED;

class ApoFaults : public Injector {
protected:
    // The n-th next call of op (from 1) fails; the ones before it pass.
    void FailNth(Op op, int n)
    {
        audio.ClearFaults();
        if (n > 1)
            audio.Fail(op, S_OK, {}, n - 1);
        audio.FailOnce(op, kFault);
    }

    void Reset()
    {
        audio.ClearFaults();
        MakeDriverEndpoint();
        audio.ClearChanges();
        log.Clear();
        waits.clear();
        onWait = nullptr;
    }

    static std::wstring Report(const char* function, int code, const std::wstring& call)
    {
        return L"Error " + std::to_wstring(code) + L" in function ApoInjection::CApoInjector::" +
               std::wstring(function, function + strlen(function)) + L": " + call + L" returned 0x80070005 (" +
               Common::HResultText(kFault) + L")";
    }
    static std::wstring Report(const char* function, int code, const char* call)
    {
        return Report(function, code, std::wstring(call, call + strlen(call)));
    }
    static std::wstring WriteReport(const char* function, const FakeAudio::Change& write)
    {
        return Report(function, 7,
                      L"SetEndpointFxProperty(" + write.endpoint +
                          (write.store == Store::Effects ? L", fx " : L", device ") + FakeAudio::KeyText(write.key) +
                          L")");
    }
    static std::wstring VisibilityReport(const char* function, bool visible)
    {
        return Report(function, 7,
                      std::wstring(L"IPolicyConfig::SetEndpointVisibility(") + kEndpointId +
                          (visible ? L", TRUE)" : L", FALSE)"));
    }

    // The property writes journalled so far, in order.
    std::vector<FakeAudio::Change> Writes() const
    {
        std::vector<FakeAudio::Change> writes;
        for (const FakeAudio::Change& c : audio.Changes())
            if (c.kind == FakeAudio::Change::Kind::Property)
                writes.push_back(c);
        return writes;
    }

    // The endpoint was shown again right after the settle wait; after that only the device
    // keys that end an operation were written.
    void ExpectShownAfterTheWait()
    {
        EXPECT_TRUE(audio.IsVisible(kEndpointId));
        const std::vector<FakeAudio::Change> changes = audio.Changes();
        size_t shown = changes.size();
        while (shown > 0 && changes[shown - 1].kind != FakeAudio::Change::Kind::Visibility)
            --shown;
        ASSERT_GT(shown, 0u);
        EXPECT_EQ(VisibleLine(true), changes[shown - 1].ToString());
        EXPECT_THAT(waits, ElementsAre(shown - 1));
        for (size_t i = shown; i < changes.size(); ++i) {
            const PROPERTYKEY& key = changes[i].key;
            EXPECT_EQ(Store::Device, changes[i].store);
            EXPECT_TRUE(FakeAudio::SameKey(key, ApoInstallMarkerKey) || FakeAudio::SameKey(key, ApoBackedUpFlagKey) ||
                        FakeAudio::SameKey(key, BackupKey(12)))
                << changes[i].ToString();
        }
    }

    bool BackedUp() const { return Device(ApoBackedUpFlagKey) == Value::Bool(true); }

    // Install on the driver endpoint, and Restore of its installation, each with the
    // endpoint that a clean run leaves.
    struct Operation {
        const char* name;
        std::function<void()> prepare;
        std::function<int()> run;
        std::vector<std::wstring> clean;
    };
    std::vector<Operation> Operations(const Args& a)
    {
        Reset();
        EXPECT_EQ(0, Install(a));
        const std::vector<std::wstring> installed = audio.PropertyTexts(kEndpointId);
        EXPECT_EQ(0, Restore());
        const std::vector<std::wstring> restored = audio.PropertyTexts(kEndpointId);
        auto installAgain = [this, a] {
            Reset();
            ASSERT_EQ(0, Install(a));
            audio.ClearChanges();
            log.Clear();
            waits.clear();
        };
        return {{"Install", [this] { Reset(); }, [this, a] { return Install(a); }, installed},
                {"Restore", installAgain, [this] { return Restore(); }, restored}};
    }
};

// The index of the endpoint key written by write, or npos.
size_t EndpointKeyIndex(const FakeAudio::Change& write)
{
    const std::vector<StoreKey>& keys = EndpointKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].store == write.store && FakeAudio::SameKey(keys[i].key, write.key))
            return i;
    return std::wstring::npos;
}

constexpr size_t kMarkerIndex = 12;  // ApoInstallMarkerKey in EndpointKeys()

struct Counts {
    int reads, writes, creations;
};

Counts CountCalls(FakeAudio::Machine& audio, const std::function<void()>& run)
{
    Counts before{audio.Calls(Op::PolicyGetPropertyValue), audio.Calls(Op::PolicySetPropertyValue),
                  audio.Calls(Op::CreatePolicyConfig)};
    run();
    return {audio.Calls(Op::PolicyGetPropertyValue) - before.reads,
            audio.Calls(Op::PolicySetPropertyValue) - before.writes,
            audio.Calls(Op::CreatePolicyConfig) - before.creations};
}

// One failing call a step: each write, and each policy object made for a write (the
// objects before them are the operation's own). write is the index of the write it fails.
struct Step {
    Op op;
    int n;
    size_t write;
};
std::vector<Step> WriteSteps(const Counts& clean, int ownObjects)
{
    std::vector<Step> steps;
    for (int n = 1; n <= clean.writes; ++n)
        steps.push_back({Op::PolicySetPropertyValue, n, static_cast<size_t>(n - 1)});
    for (int n = ownObjects + 1; n <= clean.creations; ++n)
        steps.push_back({Op::CreatePolicyConfig, n, static_cast<size_t>(n - ownObjects - 1)});
    return steps;
}

} // namespace

TEST_F(ApoFaults, InstallStopsAtAFailedReadBeforeAnyChange)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> before = Snapshot(EndpointKeys());
    const int checkReads = CountCalls(audio, [&] { IsInstalled(a); }).reads;
    const Counts clean = CountCalls(audio, [&] { ASSERT_EQ(0, Install(a)); });
    ASSERT_EQ(1, checkReads);  // the installed check stops at the first absent class id
    ASSERT_EQ(15, clean.reads);

    // A read of the installed check fails there: not installed, so Install goes on.
    Reset();
    FailNth(Op::PolicyGetPropertyValue, 1);
    EXPECT_EQ(0, Install(a));
    EXPECT_THAT(log.Texts(), ElementsAre(Report("IsInstalled", 6, "IPolicyConfig::GetPropertyValue")));
    EXPECT_TRUE(IsInstalled(a));

    for (int n = checkReads + 1; n <= clean.reads; ++n) {
        SCOPED_TRACE(n);
        Reset();
        FailNth(Op::PolicyGetPropertyValue, n);
        EXPECT_EQ(6, Install(a));
        EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
        EXPECT_EQ(before, Snapshot(EndpointKeys()));
        EXPECT_THAT(log.Texts(), ElementsAre(Report("Install", 6, "IPolicyConfig::GetPropertyValue")));
    }
}

// One write refused at a time: a refusal while the backup is written stops before any
// endpoint key changes; after it, every other value still goes on, and only the marker
// waits for a whole installation.
TEST_F(ApoFaults, InstallFailingWriteKeepsTheBackupWritesTheRestAndShowsTheEndpoint)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> original = Snapshot(EndpointKeys());
    const Counts clean = CountCalls(audio, [&] { ASSERT_EQ(0, Install(a)); });
    const std::vector<FakeAudio::Change> writes = Writes();
    const std::vector<Value> installed = Snapshot(EndpointKeys());
    const std::vector<Value> backup = Snapshot(BackupKeys());
    ASSERT_EQ(0, Restore());
    const std::vector<Value> restored = Snapshot(EndpointKeys());
    // One object for the installed check, one for the whole Install, one for each write.
    ASSERT_EQ(clean.writes + 2, clean.creations);
    size_t backupWrites = 0;
    while (!FakeAudio::SameKey(writes[backupWrites++].key, ApoBackedUpFlagKey)) {
    }

    for (const Step& step : WriteSteps(clean, 2)) {
        SCOPED_TRACE(testing::Message() << FakeAudio::OpName(step.op) << " " << step.n);
        Reset();
        FailNth(step.op, step.n);
        EXPECT_EQ(7, Install(a));
        ExpectShownAfterTheWait();
        EXPECT_THAT(log.Texts(), ElementsAre(WriteReport("Install", writes[step.write])));
        EXPECT_FALSE(IsInstalled(a));
        if (step.write < backupWrites) {
            EXPECT_FALSE(BackedUp());
            EXPECT_EQ(original, Snapshot(EndpointKeys()));
        } else {
            EXPECT_EQ(backup, Snapshot(BackupKeys()));
            std::vector<Value> expected = installed;
            const size_t refused = EndpointKeyIndex(writes[step.write]);
            ASSERT_NE(std::wstring::npos, refused);
            expected[refused] = original[refused];
            expected[kMarkerIndex] = original[kMarkerIndex];
            EXPECT_EQ(expected, Snapshot(EndpointKeys()));
        }

        // Nothing is lost: the next Install completes the job and Restore undoes it.
        audio.ClearFaults();
        ASSERT_EQ(0, Install(a));
        EXPECT_EQ(installed, Snapshot(EndpointKeys()));
        ASSERT_EQ(0, Restore());
        EXPECT_EQ(restored, Snapshot(EndpointKeys()));
    }
}

TEST_F(ApoFaults, InstallWithEveryWriteAfterTheBackupRefused)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> original = Snapshot(EndpointKeys());
    ASSERT_EQ(0, Install(a));
    const std::vector<FakeAudio::Change> writes = Writes();
    const std::vector<Value> backup = Snapshot(BackupKeys());
    const std::vector<Value> installed = Snapshot(EndpointKeys());
    size_t backupWrites = 0;
    while (!FakeAudio::SameKey(writes[backupWrites++].key, ApoBackedUpFlagKey)) {
    }

    Reset();
    audio.Fail(Op::PolicySetPropertyValue, S_OK, {}, static_cast<int>(backupWrites));
    audio.Fail(Op::PolicySetPropertyValue, kFault);
    EXPECT_EQ(7, Install(a));
    // Each value is tried and reported once; in place of the marker, its removal is tried.
    std::vector<std::wstring> reports;
    for (size_t i = backupWrites; i < writes.size(); ++i)
        reports.push_back(WriteReport("Install", writes[i]));
    EXPECT_EQ(reports, log.Texts());
    EXPECT_EQ(backupWrites, Writes().size());
    EXPECT_TRUE(BackedUp());
    EXPECT_EQ(backup, Snapshot(BackupKeys()));
    EXPECT_EQ(original, Snapshot(EndpointKeys()));
    ExpectShownAfterTheWait();

    // The next Install finds the backup standing and writes the values alone.
    audio.ClearFaults();
    audio.ClearChanges();
    ASSERT_EQ(0, Install(a));
    EXPECT_EQ(writes.size() - backupWrites, Writes().size());
    EXPECT_EQ(installed, Snapshot(EndpointKeys()));
}

// A partial installation over an earlier whole one does not keep that one's marker, which
// would make it look whole: the next Install tries again.
TEST_F(ApoFaults, PartialInstallationOverAnEarlierOneDropsItsMarker)
{
    const Args a = RenderArgs();
    Reset();
    ASSERT_EQ(0, Install(a));
    // The driver puts its stream effect back; then a processing-mode list, which the
    // installed check does not compare, is refused.
    const FakeAudio::Change refused{FakeAudio::Change::Kind::Property, kEndpointId, Store::Effects,
                                    PKEY_SFX_ProcessingModes_Supported_For_Streaming, Value(), false};
    audio.SetProperty(kEndpointId, Store::Effects, PKEY_FX_StreamEffectClsid,
                      Value::Text(L"{62DC1A93-AE24-464C-A43E-452F824C4250}"));
    audio.FailOnce(Op::PolicySetPropertyValue, kFault, {.key = refused.key});
    log.Clear();

    EXPECT_EQ(7, Install(a));
    EXPECT_THAT(log.Texts(), ElementsAre(WriteReport("Install", refused)));
    EXPECT_EQ(Value::Text(a.stream.c_str()), Fx(PKEY_FX_StreamEffectClsid));
    EXPECT_EQ(Value(), Device(ApoInstallMarkerKey));
    EXPECT_FALSE(IsInstalled(a));
    EXPECT_EQ(0, Install(a));
    EXPECT_TRUE(IsInstalled(a));
}

TEST_F(ApoFaults, RefusedHideWritesNothing)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> original = Snapshot(EndpointKeys());

    // Hiding fails: nothing is written, and the endpoint is shown again all the same.
    audio.FailOnce(Op::PolicySetEndpointVisibility, kFault);
    EXPECT_EQ(7, Install(a));
    EXPECT_THAT(audio.ChangeTexts(), ElementsAre(VisibleLine(true)));
    EXPECT_EQ(original, Snapshot(EndpointKeys()));
    EXPECT_THAT(log.Texts(), ElementsAre(VisibilityReport("Install", false)));
    EXPECT_THAT(waits, ElementsAre(0u));

}

TEST_F(ApoFaults, RestoreFailuresLeaveTheBackupToRunAgain)
{
    const Args a = RenderArgs();
    Reset();
    ASSERT_EQ(0, Install(a));
    const std::vector<Value> installed = Snapshot(EndpointKeys());
    audio.ClearChanges();
    const Counts clean = CountCalls(audio, [&] { ASSERT_EQ(0, Restore()); });
    const std::vector<FakeAudio::Change> writes = Writes();
    const std::vector<Value> restored = Snapshot(EndpointKeys());
    const size_t rows = writes.size() - 2;  // then the flag and the marker backup

    auto installAgain = [&] {
        Reset();
        ASSERT_EQ(0, Install(a));
        audio.ClearChanges();
        log.Clear();
        waits.clear();
    };
    for (int n = 1; n <= clean.reads; ++n) {
        SCOPED_TRACE(testing::Message() << "read " << n);
        installAgain();
        FailNth(Op::PolicyGetPropertyValue, n);
        EXPECT_EQ(6, Restore());
        EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
        EXPECT_EQ(installed, Snapshot(EndpointKeys()));
        EXPECT_THAT(log.Texts(), ElementsAre(Report("Restore", 6, "IPolicyConfig::GetPropertyValue")));
    }

    for (const Step& step : WriteSteps(clean, 1)) {
        SCOPED_TRACE(testing::Message() << FakeAudio::OpName(step.op) << " " << step.n);
        installAgain();
        FailNth(step.op, step.n);
        EXPECT_EQ(7, Restore());
        ExpectShownAfterTheWait();
        EXPECT_THAT(log.Texts(), ElementsAre(WriteReport("Restore", writes[step.write])));
        // Every other row went back; the flag is cleared only after all of them, so the
        // Restore can run again.
        if (step.write < rows) {
            std::vector<Value> expected = restored;
            const size_t refused = EndpointKeyIndex(writes[step.write]);
            ASSERT_NE(std::wstring::npos, refused);
            expected[refused] = installed[refused];
            EXPECT_EQ(expected, Snapshot(EndpointKeys()));
        } else {
            EXPECT_EQ(restored, Snapshot(EndpointKeys()));
        }
        // A refused "none" sets the flag again: the next Restore finishes the job.
        EXPECT_TRUE(BackedUp());
        EXPECT_NE(Value::Text(L"none"), Device(BackupKey(12)));
        audio.ClearFaults();
        ASSERT_EQ(0, Restore());
        EXPECT_EQ(restored, Snapshot(EndpointKeys()));
        EXPECT_FALSE(BackedUp());
        EXPECT_EQ(Value::Text(L"none"), Device(BackupKey(12)));
    }
}

// A write the platform keeps refusing (the endpoint effect; on Restore the empty value of
// an endpoint that had none) costs only itself, on every try, and once the fault is gone
// the next try completes.
TEST_F(ApoFaults, WriteRefusedOnEveryTryBlocksNothingElse)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> original = Snapshot(EndpointKeys());
    ASSERT_EQ(0, Install(a));
    const std::vector<Value> installed = Snapshot(EndpointKeys());
    ASSERT_EQ(0, Restore());
    const std::vector<Value> restored = Snapshot(EndpointKeys());
    constexpr size_t kEndpointEffect = 2;  // PKEY_FX_EndpointEffectClsid in EndpointKeys()
    ASSERT_EQ(Value(), original[kEndpointEffect]);
    const FakeAudio::Change refused{FakeAudio::Change::Kind::Property, kEndpointId, Store::Effects,
                                    PKEY_FX_EndpointEffectClsid, Value(), false};

    Reset();
    audio.Fail(Op::PolicySetPropertyValue, kFault, {.key = PKEY_FX_EndpointEffectClsid});
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(testing::Message() << "Install " << attempt);
        log.Clear();
        EXPECT_EQ(7, Install(a));
        EXPECT_THAT(log.Texts(), ElementsAre(WriteReport("Install", refused)));
        std::vector<Value> expected = installed;
        expected[kEndpointEffect] = original[kEndpointEffect];
        expected[kMarkerIndex] = original[kMarkerIndex];
        EXPECT_EQ(expected, Snapshot(EndpointKeys()));
        EXPECT_FALSE(IsInstalled(a));
    }
    audio.ClearFaults();
    ASSERT_EQ(0, Install(a));
    EXPECT_EQ(installed, Snapshot(EndpointKeys()));

    audio.Fail(Op::PolicySetPropertyValue, kFault, {.key = PKEY_FX_EndpointEffectClsid});
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(testing::Message() << "Restore " << attempt);
        log.Clear();
        EXPECT_EQ(7, Restore());
        EXPECT_THAT(log.Texts(), ElementsAre(WriteReport("Restore", refused)));
        std::vector<Value> expected = restored;
        expected[kEndpointEffect] = installed[kEndpointEffect];
        EXPECT_EQ(expected, Snapshot(EndpointKeys()));
        EXPECT_TRUE(BackedUp());
        EXPECT_NE(Value::Text(L"none"), Device(BackupKey(12)));
    }
    audio.ClearFaults();
    ASSERT_EQ(0, Restore());
    EXPECT_EQ(restored, Snapshot(EndpointKeys()));
    EXPECT_EQ(Value::Text(L"none"), Device(BackupKey(12)));
}

// A show refused once is tried again after another settle wait: the operation ends whole.
TEST_F(ApoFaults, RefusedShowIsTriedAgainWithinTheOperation)
{
    const Args a = RenderArgs();
    for (const Operation& op : Operations(a)) {
        SCOPED_TRACE(op.name);
        op.prepare();
        bool refused = false;
        onWait = [&] {
            if (!std::exchange(refused, true))
                audio.FailOnce(Op::PolicySetEndpointVisibility, kFault);
        };
        EXPECT_EQ(0, op.run());
        EXPECT_THAT(log.Texts(), ElementsAre(VisibilityReport(op.name, true)));
        EXPECT_EQ(2u, waits.size());
        EXPECT_EQ(op.clean, audio.PropertyTexts(kEndpointId));
    }
}

// A show refused on every try leaves the operation unfinished, never looking finished: the
// next one, once the platform accepts again, ends as a clean one.
TEST_F(ApoFaults, ShowRefusedOnEveryTryIsFinishedByTheNextOperation)
{
    const Args a = RenderArgs();
    for (const Operation& op : Operations(a)) {
        SCOPED_TRACE(op.name);
        op.prepare();
        onWait = [&] { audio.FailOnce(Op::PolicySetEndpointVisibility, kFault); };
        EXPECT_EQ(7, op.run());
        EXPECT_FALSE(audio.IsVisible(kEndpointId));
        EXPECT_EQ(std::vector<std::wstring>(CApoInjector::kShowTries, VisibilityReport(op.name, true)), log.Texts());
        EXPECT_EQ(CApoInjector::kShowTries, waits.size());
        EXPECT_FALSE(IsInstalled(a));
        EXPECT_TRUE(BackedUp());
        EXPECT_NE(Value::Text(L"none"), Device(BackupKey(12)));

        onWait = nullptr;
        audio.ClearFaults();
        log.Clear();
        EXPECT_EQ(0, op.run());
        EXPECT_THAT(log.Texts(), IsEmpty());
        EXPECT_EQ(op.clean, audio.PropertyTexts(kEndpointId));
    }
}
