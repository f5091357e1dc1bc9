// The module driven as the host drives it: the hooks' order, their breadcrumbs, the
// host's notifications and what Uninit leaves behind.
#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "daemon/imoduleeventlistener.h"
#include "tests/casmore/rerezudmodule/modulefixture.h"
#include "tests/fakes/sharedmemory/fakesharedmemory.h"
#include "tests/support/programfolder.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <string>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr wchar_t kRender[] = L"{0.0.0.00000000}.{4d2c1b0a-9e8f-4a7b-8c6d-5e4f3a2b1c0d}";

// crashChannel belongs to the derived class, so it is built after the base's module and is gone
// before ~ModuleTest runs. A test that reads the last breadcrumb therefore has to call Uninit
// itself and not leave it to the fixture's destructor.
class Lifecycle : public RzTest::ModuleTest {
protected:
    Lifecycle() : crashChannel(RzTest::ProgramFolder() + L"QuellanSharedMemory.dll") {}
    RzTest::FakeSharedMemory crashChannel;
};

} // namespace

// GetState goes from 2 once started to 0 after Uninit. The breadcrumbs are compared as a whole
// list, so a missing, repeated or swapped hook fails the test.
TEST_F(Lifecycle, HooksRunInOrderEachWithItsBreadcrumbAndAHostNotification)
{
    ASSERT_TRUE(crashChannel.Loaded());
    Add(kRender, eRender, L"0001", 1);
    Daemon::IModule& m = module.Module();
    EXPECT_STREQ(L"Rerezud", m.GetName());
    EXPECT_STREQ(L"Rerezud", m.GetDescription());
    Init();
    EXPECT_EQ(0, m.Start(&manager));
    EXPECT_EQ(2, m.GetState());
    m.Stop(&manager);
    Uninit();
    EXPECT_EQ(0, m.GetState());
    EXPECT_THAT(crashChannel.Data(),
                ElementsAre("Rerezud::CDaemonModule::Initialize()", "Rerezud::CDaemonModule::Start()",
                            "Rerezud::CDaemonModule::Stop()", "Rerezud::CDaemonModule::Uninitialize()"));
    // One notification for each hook that ran: initialise, start, stop and uninitialise.
    EXPECT_EQ(4, host.notifications);
}

// Requests are counted in pairs. Two Inits and two Starts run each hook once; the first Stop
// leaves state 2 and the second stops the module; the first Uninit leaves state 1 and the second
// ends it. Each breadcrumb therefore appears once, although eight calls were made.
TEST_F(Lifecycle, CountedRequestsRunEachHookOnce)
{
    Daemon::IModule& m = module.Module();
    Init();
    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ(0, m.Start(&manager));
    EXPECT_EQ(0, m.Start(&manager));
    m.Stop(&manager);  // the first of two: nothing stops yet
    EXPECT_EQ(2, m.GetState());
    m.Stop(&manager);
    m.Uninit(&manager);
    EXPECT_EQ(1, m.GetState());
    m.Uninit(&manager);
    EXPECT_THAT(crashChannel.Data(),
                ElementsAre("Rerezud::CDaemonModule::Initialize()", "Rerezud::CDaemonModule::Start()",
                            "Rerezud::CDaemonModule::Stop()", "Rerezud::CDaemonModule::Uninitialize()"));
}

// The events take the same path as direct calls: state 2 after the start event and 1 after the
// stop event. The stop event does not uninitialise, so the fixture's destructor still finds a
// state other than 0 and calls Uninit.
TEST_F(Lifecycle, ListenerStartsAndStopsTheModule)
{
    Init();
    // static_cast checks nothing at run time, so the null check below proves only that something
    // came back for these arguments.
    auto* listener = static_cast<Daemon::IModuleEventListener*>(module.GetExtension(1, 0, 0));
    ASSERT_NE(nullptr, listener);
    const Daemon::DaemonEvent start{Daemon::kDaemonEventStartModule};
    const Daemon::DaemonEvent stop{Daemon::kDaemonEventStopModule};
    EXPECT_EQ(0, listener->OnDaemonEvent(&start));
    EXPECT_EQ(2, module.Module().GetState());
    EXPECT_EQ(0, listener->OnDaemonEvent(&stop));
    EXPECT_EQ(1, module.Module().GetState());
}

TEST_F(Lifecycle, UninitForgetsKnownEndpointsAndUnregistersAndInitStartsAfresh)
{
    Add(kRender, eRender, L"0001", 1);
    Init();
    EXPECT_EQ(1u, audio.RegisteredClients());
    EXPECT_EQ(1u, module.KnownEndpoints().size());
    EXPECT_TRUE(module.HasEndpointLists());
    // Gives the module one pending endpoint before Uninit, so that what is kept can be told from
    // what is forgotten.
    audio.FireDeviceStateChanged(kRender, DEVICE_STATE_ACTIVE);
    ASSERT_EQ(1u, module.PendingEndpoints().size());

    Uninit();
    EXPECT_EQ(0u, audio.RegisteredClients());
    EXPECT_THAT(module.KnownEndpoints(), IsEmpty());
    EXPECT_EQ(0, module.InfCount());
    EXPECT_FALSE(module.InQuietPeriod());
    EXPECT_FALSE(module.HasEndpointLists());
    // The pending state is kept: the next decision for the endpoint still counts.
    EXPECT_EQ(1u, module.PendingEndpoints().size());

    Init();
    EXPECT_EQ(1u, audio.RegisteredClients());
    EXPECT_EQ(1u, module.KnownEndpoints().size());
    EXPECT_TRUE(module.HasEndpointLists());
    // Reads as 0 < InfCount. With the 0 seen after Uninit, this shows that the second Init filled
    // the count again.
    EXPECT_LT(0, module.InfCount());
}

// Guards against Init making its COM objects once per endpoint: the number made for one endpoint
// per flow must equal the number made for six.
TEST_F(Lifecycle, InitMakesAsManyEnumeratorsAndPolicyObjectsForManyEndpointsAsForOne)
{
    // A first initialisation of a new module object, with the objects it made.
    const auto objectsMade = [this] {
        // The fake's call counts only grow here, so a single Init is measured as the difference
        // between two readings.
        return audio.Calls(FakeAudio::Op::CreateEnumerator) + audio.Calls(FakeAudio::Op::CreatePolicyConfig);
    };
    const auto objectsMadeByInit = [&](Rerezud::CDaemonModule& m) {
        // Both measured Inits must start without list files; otherwise the second module would
        // find those the first one wrote.
        std::filesystem::remove(dataFolder.Folder() + L"render.txt");
        std::filesystem::remove(dataFolder.Folder() + L"capture.txt");
        const int before = objectsMade();
        m.Module().SetHost(&host);
        EXPECT_EQ(0, m.Module().Init(&manager));
        const int made = objectsMade() - before;
        // The count is taken before this call, so nothing Uninit does enters it. The list files
        // stay on disk, where expectLines reads them afterwards.
        m.Module().Uninit(&manager);
        return made;
    };
    // For n = 2 this adds device 0002 with a render endpoint that is not present and a capture
    // endpoint in the default state; odd numbers get an active render endpoint.
    const auto addEndpoints = [this](int from, int to) {
        for (int n = from; n <= to; ++n) {
            const std::wstring device = L"000" + std::to_wstring(n);
            const std::wstring render = L"{0.0.0.00000000}.{render-" + std::to_wstring(n) + L"}";
            const std::wstring capture = L"{0.0.1.00000000}.{capture-" + std::to_wstring(n) + L"}";
            Add(render, eRender, device, 1, n % 2 ? DEVICE_STATE_ACTIVE : DEVICE_STATE_NOTPRESENT);
            Add(capture, eCapture, device, 4);
            // Without the settings key the marker identity is the empty text.
            InstallApos(render, eRender, L"");
            InstallApos(capture, eCapture, L"");
        }
    };
    const auto expectLines = [this](int count) {
        for (EDataFlow flow : {eRender, eCapture}) {
            const std::string list = List(flow);
            // One line per endpoint is expected whatever its state: the render list must reach 6
            // although endpoints 2, 4 and 6 are not present.
            EXPECT_EQ(count, std::count(list.begin(), list.end(), '\n')) << list;
        }
    };
    addEndpoints(1, 1);
    const int forOne = objectsMadeByInit(module);
    expectLines(1);
    addEndpoints(2, 6);
    // A second object, because the fixture's module has already had its first initialisation. It
    // sees the endpoint added earlier plus five more, six per flow.
    Rerezud::CDaemonModule other;
    EXPECT_EQ(forOne, objectsMadeByInit(other));
    expectLines(6);
}

class LifecycleWithoutApo : public RzTest::ModuleTest {
protected:
    // Leaving the argument out would pick the base's default of {1}, so the empty list is passed
    // outright.
    LifecycleWithoutApo() : ModuleTest(std::initializer_list<int>{}) {}
};

// With no APO registered, Init logs one line about the product id key, still answers 0 and still
// builds the lists and known endpoints.
TEST_F(LifecycleWithoutApo, SettingsKeyIsNotLookedForAndInitGoesOn)
{
    Add(kRender, eRender, L"0001", 1);
    Init();
    EXPECT_EQ(1u, log.TextsContaining(L"Product id key does not seem to be accessible").size());
    EXPECT_FALSE(module.SettingsKeyFound());
    EXPECT_TRUE(module.HasEndpointLists());
    EXPECT_EQ(1u, module.KnownEndpoints().size());
}

// The flag is settled anew by each Init: false while the key is missing, true once it has been
// created between two Inits. A missing key alone logs nothing, unlike a missing APO registration.
TEST_F(Lifecycle, SettingsKeyFlagFollowsTheProductsSettingsKey)
{
    wchar_t path[MAX_PATH];
    ASSERT_EQ(0, Rerezud::CDaemonModule::BuildProductRegistryPath(path));
    // The same generation that the fixture registers by default, so the expected path is built
    // from the names the module finds.
    const auto apo = RzTest::ApoRegistration::Known(1);
    EXPECT_EQ(L"Software\\" + apo.vendor + L"\\" + apo.name + L"\\" + RzTest::kProductId, std::wstring(path));

    Init();
    EXPECT_FALSE(module.SettingsKeyFound());
    EXPECT_TRUE(log.TextsContaining(L"Product id key").empty());
    Uninit();

    settingsKey.Create(1);  // removed, and checked gone, by the fixture
    Init();
    EXPECT_TRUE(module.SettingsKeyFound());
    Uninit();
}

TEST_F(Lifecycle, TestExceptionIsReportedAndStartStillSucceeds)
{
    SetEnvironmentVariableW(L"QLSVC_SENTRY_DEBUGGER", L"1");
    Init();
    EXPECT_EQ(0, module.Module().Start(&manager));
    // The variable belongs to the whole process, so it is cleared before the checks and later
    // tests do not meet it.
    SetEnvironmentVariableW(L"QLSVC_SENTRY_DEBUGGER", nullptr);
    EXPECT_EQ(2, module.Module().GetState());
    bool reported = false;
    // The channel holds the breadcrumbs too, so the report is searched for among all texts.
    for (const std::string& text : crashChannel.Data())
        reported |= text.find("Test exception from Rerezud!") != std::string::npos;
    EXPECT_TRUE(reported);
    module.Module().Stop(&manager);
}
