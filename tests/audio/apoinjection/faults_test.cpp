// Every failing policy-configuration call at each step of Install and Restore: the endpoint
// is left visible, and either as it was or with its backup intact, never with effect keys
// lost.
#include "tests/audio/apoinjection/injectorfixture.h"

#include "common/report.h"

#include <gmock/gmock.h>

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

    static std::wstring Report(const char* function, int code, const char* call)
    {
        wchar_t line[512];
        _snwprintf(line, 512, L"Error %d in function ApoInjection::CApoInjector::%S: %S returned 0x%08X (%s)", code,
                   function, call, static_cast<unsigned>(kFault), Common::HResultText(kFault));
        line[511] = L'\0';
        return line;
    }

    bool BackedUp() const { return Device(ApoBackedUpFlagKey) == Value::Bool(true); }
};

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

// One failing call a step: each write, and each policy object made for a write (the first
// object is the operation's own).
struct Step {
    Op op;
    int n;
};
std::vector<Step> WriteSteps(const Counts& clean)
{
    std::vector<Step> steps;
    for (int n = 1; n <= clean.writes; ++n)
        steps.push_back({Op::PolicySetPropertyValue, n});
    for (int n = 2; n <= clean.creations; ++n)
        steps.push_back({Op::CreatePolicyConfig, n});
    return steps;
}

} // namespace

TEST_F(ApoFaults, InstallStopsAtAFailedReadBeforeAnyChange)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> before = Snapshot(EndpointKeys());
    const Counts clean = CountCalls(audio, [&] { ASSERT_EQ(0, Install(a)); });
    ASSERT_EQ(15, clean.reads);  // the installed check stops at the first absent class id

    for (int n = 1; n <= clean.reads; ++n) {
        SCOPED_TRACE(n);
        Reset();
        FailNth(Op::PolicyGetPropertyValue, n);
        EXPECT_EQ(6, Install(a));
        EXPECT_THAT(audio.ChangeTexts(), IsEmpty());
        EXPECT_EQ(before, Snapshot(EndpointKeys()));
        EXPECT_THAT(log.Texts(), ElementsAre(Report("Install", 6, "IPolicyConfig::GetPropertyValue")));
    }
}

TEST_F(ApoFaults, InstallFailingWriteKeepsTheBackupAndShowsTheEndpoint)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> original = Snapshot(EndpointKeys());
    const Counts clean = CountCalls(audio, [&] { ASSERT_EQ(0, Install(a)); });
    const std::vector<Value> installed = Snapshot(EndpointKeys());
    const std::vector<Value> backup = Snapshot(BackupKeys());
    ASSERT_EQ(0, Restore());
    const std::vector<Value> restored = Snapshot(EndpointKeys());
    // One object for the whole Install, one for each write.
    ASSERT_EQ(clean.writes + 1, clean.creations);

    for (const Step& step : WriteSteps(clean)) {
        SCOPED_TRACE(testing::Message() << FakeAudio::OpName(step.op) << " " << step.n);
        Reset();
        FailNth(step.op, step.n);
        EXPECT_EQ(7, Install(a));
        EXPECT_TRUE(audio.IsVisible(kEndpointId));
        EXPECT_EQ(VisibleLine(true), audio.ChangeTexts().back());
        EXPECT_THAT(waits, IsEmpty());
        EXPECT_THAT(log.Texts(), ElementsAre(Report("Install", 7, "SetEndpointFxProperty")));
        // Effect keys change only once the backup is complete and flagged.
        if (BackedUp()) {
            EXPECT_EQ(backup, Snapshot(BackupKeys()));
        } else {
            EXPECT_EQ(original, Snapshot(EndpointKeys()));
        }

        // Nothing is lost: the next Install completes the job and Restore undoes it.
        audio.ClearFaults();
        ASSERT_EQ(0, Install(a));
        EXPECT_EQ(installed, Snapshot(EndpointKeys()));
        ASSERT_EQ(0, Restore());
        EXPECT_EQ(restored, Snapshot(EndpointKeys()));
    }
}

TEST_F(ApoFaults, InstallFailingVisibilityChange)
{
    const Args a = RenderArgs();
    Reset();
    const std::vector<Value> original = Snapshot(EndpointKeys());

    // Hiding fails: nothing is written, and the endpoint is shown again all the same.
    audio.FailOnce(Op::PolicySetEndpointVisibility, kFault);
    EXPECT_EQ(7, Install(a));
    EXPECT_THAT(audio.ChangeTexts(), ElementsAre(VisibleLine(true)));
    EXPECT_EQ(original, Snapshot(EndpointKeys()));
    EXPECT_THAT(log.Texts(), ElementsAre(Report("Install", 7, "IPolicyConfig::SetEndpointVisibility")));

    // Showing fails after every write went through: reported, the installation stands.
    Reset();
    onWait = [&] { audio.FailOnce(Op::PolicySetEndpointVisibility, kFault); };
    EXPECT_EQ(7, Install(a));
    EXPECT_THAT(log.Texts(), ElementsAre(Report("Install", 7, "IPolicyConfig::SetEndpointVisibility")));
    EXPECT_TRUE(BackedUp());
    EXPECT_TRUE(IsInstalled(a));
}

TEST_F(ApoFaults, RestoreFailuresLeaveTheBackupToRunAgain)
{
    const Args a = RenderArgs();
    Reset();
    ASSERT_EQ(0, Install(a));
    const std::vector<Value> installed = Snapshot(EndpointKeys());
    const Counts clean = CountCalls(audio, [&] { ASSERT_EQ(0, Restore()); });
    const std::vector<Value> restored = Snapshot(EndpointKeys());

    auto installAgain = [&] {
        Reset();
        ASSERT_EQ(0, Install(a));
        audio.ClearChanges();
        log.Clear();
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

    for (const Step& step : WriteSteps(clean)) {
        SCOPED_TRACE(testing::Message() << FakeAudio::OpName(step.op) << " " << step.n);
        installAgain();
        FailNth(step.op, step.n);
        EXPECT_EQ(7, Restore());
        EXPECT_TRUE(audio.IsVisible(kEndpointId));
        EXPECT_THAT(log.Texts(), ElementsAre(Report("Restore", 7, "SetEndpointFxProperty")));
        // The flag is cleared after every endpoint key is back, so a Restore that stopped
        // before can run again.
        audio.ClearFaults();
        if (BackedUp()) {
            ASSERT_EQ(0, Restore());
        }
        EXPECT_EQ(restored, Snapshot(EndpointKeys()));
    }
}
