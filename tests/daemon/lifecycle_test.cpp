// Counted lifecycle requests of the module base, without dependencies.
#include "daemon/amodule.h"
#include "tests/daemon/testmodules.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using RzTest::Journal;

namespace {

const std::string kNotified = "host.OnModuleStateChanged";

class LifecycleTest : public testing::Test {
protected:
    Journal journal;
    RzTest::FakeDaemonHost host{&journal};
    RzTest::FakeDaemonManager manager;
    RzTest::TestModule module{L"M", &journal};
    Daemon::IModule& m = module.Module();

    void SetUp() override
    {
        m.SetHost(&host);
        host.WatchState(&m);
    }

    Journal Take()
    {
        Journal taken = std::move(journal);
        journal.clear();
        return taken;
    }
};

} // namespace

TEST_F(LifecycleTest, FirstRequestsTakeEffectAndTheHostHearsOfEach)
{
    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ((Journal{"M.EnumDependencies", "M.Initialize", kNotified}), Take());
    EXPECT_TRUE(host.findRequests.empty());
    EXPECT_EQ(1, m.GetState());

    EXPECT_EQ(0, m.Start(&manager));
    EXPECT_EQ((Journal{"M.Start", kNotified}), Take());
    EXPECT_EQ(2, m.GetState());

    m.Stop(&manager);
    EXPECT_EQ((Journal{"M.Stop", kNotified}), Take());
    EXPECT_EQ(1, m.GetState());

    m.Uninit(&manager);
    EXPECT_EQ((Journal{"M.Uninitialize", kNotified}), Take());
    EXPECT_EQ(0, m.GetState());

    // Init tells the host before its count rises; Start, Stop and Uninit after.
    EXPECT_EQ((std::vector<int>{0, 2, 1, 0}), host.statesAtNotification);
    EXPECT_EQ(0, host.reservedCalls);
}

TEST_F(LifecycleTest, RepeatedRequestsOnlyCount)
{
    ASSERT_EQ(0, m.Init(&manager));
    ASSERT_EQ(0, m.Init(&manager));
    ASSERT_EQ(0, m.Start(&manager));
    ASSERT_EQ(0, m.Start(&manager));
    EXPECT_EQ((Journal{"M.EnumDependencies", "M.Initialize", kNotified, "M.Start", kNotified}), Take());

    m.Stop(&manager);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(2, m.GetState());
    m.Stop(&manager);
    EXPECT_EQ((Journal{"M.Stop", kNotified}), Take());

    m.Uninit(&manager);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(1, m.GetState());
    m.Uninit(&manager);
    EXPECT_EQ((Journal{"M.Uninitialize", kNotified}), Take());
    EXPECT_EQ(4, host.notifications);
}

TEST_F(LifecycleTest, RequestsAtCountZeroAreReportedAndChangeNothing)
{
    RzTest::FakeDependency a(L"A", &journal);
    host.AddModule(RzTest::TestGuid(1), &a);
    module.dependencies = {{RzTest::TestGuid(1), GUID{}, nullptr, 0}};
    const std::wstring stopIgnored =
        L"Error 12 in function Daemon::AModule::Stop: Stop request on module M ignored: the module is not started";
    const std::wstring uninitIgnored = L"Error 12 in function Daemon::AModule::Uninit: Uninit request on module M "
                                       L"ignored: the module is not initialized";
    RzTest::LogCapture log;

    m.Stop(&manager);
    m.Uninit(&manager);
    EXPECT_EQ((std::vector<std::wstring>{stopIgnored, uninitIgnored}), log.Texts());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(0, host.notifications);

    // The counts stayed at 0, so these take effect; the second Stop and Uninit are again
    // at 0 and must neither stop A twice nor release it twice.
    ASSERT_EQ(0, m.Init(&manager));
    ASSERT_EQ(0, m.Start(&manager));
    m.Stop(&manager);
    m.Stop(&manager);
    EXPECT_EQ(1, m.GetState());
    ASSERT_EQ(0, m.Start(&manager));
    EXPECT_EQ(2, m.GetState());
    m.Stop(&manager);
    m.Uninit(&manager);
    m.Uninit(&manager);
    EXPECT_EQ(0, m.GetState());
    EXPECT_EQ((Journal{"A.Init", "A.Start", "A.Stop", "A.Start", "A.Stop", "A.Uninit"}), RzTest::Only(journal, {"A."}));
    EXPECT_EQ((std::vector<std::wstring>{stopIgnored, uninitIgnored, stopIgnored, uninitIgnored}), log.Texts());

    // And a new Init loads the dependencies again.
    ASSERT_EQ(0, m.Init(&manager));
    EXPECT_EQ(2u, host.findRequests.size());
}

TEST_F(LifecycleTest, FailingInitializeUndoesTheDependenciesAndCountsNothing)
{
    RzTest::FakeDependency a(L"A", &journal), b(L"B", &journal);
    int interfaceA = 0;
    a.offered = {{RzTest::TestGuid(10), &interfaceA}};
    host.AddModule(RzTest::TestGuid(1), &a);
    host.AddModule(RzTest::TestGuid(2), &b);
    void* boundA = nullptr;
    module.dependencies = {{RzTest::TestGuid(1), RzTest::TestGuid(10), &boundA, 0},
                           {RzTest::TestGuid(2), GUID{}, nullptr, 0}};
    module.initializeResult = 7;

    EXPECT_EQ(7, m.Init(&manager));
    EXPECT_EQ((Journal{"A.Init", "B.Init", "M.Initialize", "B.Uninit", "A.Uninit"}),
              RzTest::Only(Take(), {"A.Init", "B.Init", "A.Uninit", "B.Uninit", "M.Initialize"}));
    EXPECT_EQ(nullptr, boundA);
    EXPECT_EQ(0, host.notifications);
    EXPECT_EQ(0, m.GetState());

    // The dependency list was emptied: a retry enumerates and looks the modules up again.
    module.initializeResult = 0;
    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ(4u, host.findRequests.size());
    EXPECT_EQ(&interfaceA, boundA);
    EXPECT_EQ(1, m.GetState());
}

TEST_F(LifecycleTest, FailingStartStopsWhatItStartedAndCountsNothing)
{
    struct Case {
        const char* name;
        int cStart;
        int hookStart;
        Journal expected;
    } cases[] = {
        {"dependency C fails", 9, 0, {"A.Start", "B.Start", "C.Start", "B.Stop", "A.Stop"}},
        {"own Start fails", 0, 9, {"A.Start", "B.Start", "C.Start", "M.Start", "C.Stop", "B.Stop", "A.Stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal local;
        RzTest::FakeDaemonHost caseHost(&local);
        RzTest::FakeDependency a(L"A", &local), b(L"B", &local), cDep(L"C", &local);
        RzTest::TestModule caseModule(L"M", &local);
        for (auto [n, d] : {std::pair{1, &a}, std::pair{2, &b}, std::pair{3, &cDep}}) {
            caseHost.AddModule(RzTest::TestGuid(n), d);
            caseModule.dependencies.push_back({RzTest::TestGuid(n), GUID{}, nullptr, 0});
        }
        Daemon::IModule& cm = caseModule.Module();
        cm.SetHost(&caseHost);
        ASSERT_EQ(0, cm.Init(&manager));
        local.clear();
        cDep.startResult = c.cStart;
        caseModule.startResult = c.hookStart;

        EXPECT_EQ(9, cm.Start(&manager));
        EXPECT_EQ(c.expected, local);
        EXPECT_EQ(1, cm.GetState());
        EXPECT_EQ(1, caseHost.notifications);  // Init's only

        // Nothing was counted: once the failure is gone, Start takes effect.
        cDep.startResult = 0;
        caseModule.startResult = 0;
        EXPECT_EQ(0, cm.Start(&manager));
        EXPECT_EQ(2, cm.GetState());
    }
}

TEST_F(LifecycleTest, DaemonEventsStartAndStopTheModuleAsItsOwnRequester)
{
    auto* listener = static_cast<Daemon::IModuleEventListener*>(module.GetExtension(1, 0, 0));
    ASSERT_NE(nullptr, listener);
    const Daemon::DaemonEvent start{5}, stop{6}, other{7};
    ASSERT_EQ(0, m.Init(&manager));
    Take();

    RzTest::LogCapture trace(4);
    EXPECT_EQ(0, listener->OnDaemonEvent(&start));
    EXPECT_EQ((Journal{"M.Start", kNotified}), Take());
    ASSERT_EQ(1u, trace.TextsContaining(L"Start request").size());
    EXPECT_NE(std::wstring::npos, trace.TextsContaining(L"Start request")[0].find(L" from M (0x"));

    // On a started module code 5 only counts, and code 6 takes effect at count 0 only.
    EXPECT_EQ(0, listener->OnDaemonEvent(&start));
    EXPECT_EQ(0, listener->OnDaemonEvent(&stop));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(2, m.GetState());
    EXPECT_EQ(0, listener->OnDaemonEvent(&other));
    EXPECT_EQ(0, listener->OnDaemonEvent(nullptr));
    EXPECT_EQ(0, listener->OnDaemonEvent(&stop));
    EXPECT_EQ((Journal{"M.Stop", kNotified}), Take());
    EXPECT_EQ(1, m.GetState());

    // Code 5 passes the start's failure up.
    module.startResult = 16;
    EXPECT_EQ(16, listener->OnDaemonEvent(&start));
    EXPECT_EQ(1, m.GetState());
}

TEST_F(LifecycleTest, ExtensionsByKind)
{
    RzTest::LogCapture log;
    int extension = 0;
    module.extensionResult = &extension;
    for (int kind : {0, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        module.extensionCalls.clear();
        EXPECT_EQ(&extension, module.GetExtension(kind, 11, 22));
        ASSERT_EQ(1u, module.extensionCalls.size());
        EXPECT_EQ(kind, module.extensionCalls[0].getter);
        EXPECT_EQ(kind, module.extensionCalls[0].kind);
        EXPECT_EQ(11, module.extensionCalls[0].a);
        EXPECT_EQ(22, module.extensionCalls[0].b);
    }
    EXPECT_EQ(static_cast<Daemon::IModuleEventListener*>(&module), module.GetExtension(1, 0, 0));
    RzTest::PlainTestModule plain(L"P", nullptr);
    EXPECT_EQ(nullptr, plain.GetExtension(1, 0, 0));
    EXPECT_TRUE(log.Texts().empty());

    module.extensionCalls.clear();
    EXPECT_EQ(nullptr, module.GetExtension(5, 0, 0));
    EXPECT_EQ(nullptr, module.GetExtension(-1, 0, 0));
    EXPECT_TRUE(module.extensionCalls.empty());
    EXPECT_EQ((std::vector<std::wstring>{
                  L"Error 11 in function Daemon::AModule::GetExtension: Asking for unknown extension 5",
                  L"Error 11 in function Daemon::AModule::GetExtension: Asking for unknown extension -1"}),
              log.Texts());
}

TEST_F(LifecycleTest, ModuleAnswersForItself)
{
    EXPECT_EQ(&m, m.FindInterface(Daemon::kBaseInterfaceId));
    EXPECT_EQ(&m, m.FindInterface(Daemon::kModuleInterfaceId));
    EXPECT_EQ(nullptr, m.FindInterface(Daemon::kDaemonManagerId));
    EXPECT_EQ(nullptr, m.FindInterface(GUID{}));

    // Registering an id again replaces its entry.
    int first = 0, second = 0;
    module.RegisterInterfaceBase(RzTest::TestGuid(3), &first);
    EXPECT_EQ(&first, m.FindInterface(RzTest::TestGuid(3)));
    module.RegisterInterfaceBase(RzTest::TestGuid(3), &second);
    EXPECT_EQ(&second, m.FindInterface(RzTest::TestGuid(3)));

    EXPECT_STREQ(L"M", m.GetName());
    EXPECT_STREQ(L"M", m.GetDescription());
    RzTest::PlainTestModule described(L"P", nullptr, L"The P module");
    EXPECT_STREQ(L"The P module", described.Module().GetDescription());

    module.hook5Result = 77;
    EXPECT_EQ(77, m.ForwardHook5(1, 2));
    EXPECT_EQ((std::vector<intptr_t>{2}), module.hook5Arguments);
}

TEST(ExtensibleRegistry, OrdersIdsByTheirLittleEndianHalves)
{
    // Byte-wise order and the registry's order disagree on each of these pairs.
    const struct {
        GUID lower;
        GUID higher;
    } cases[] = {
        {{0x00000001, 0, 0, {}}, {0x00000100, 0, 0, {}}},
        {{0xFFFFFFFF, 0xFFFF, 0x0001, {}}, {0x00000000, 0x0000, 0x0100, {}}},
        {{0x00000002, 0, 0, {0xFF, 0, 0, 0, 0, 0, 0, 0}}, {0x00000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xFF}}},
        {{0xFFFFFFFF, 0, 0, {0xFF, 0, 0, 0, 0, 0, 0, 0}}, {0x00000001, 0, 1, {}}},
    };
    Common::GuidLess less;
    for (const auto& c : cases) {
        EXPECT_TRUE(less(c.lower, c.higher));
        EXPECT_FALSE(less(c.higher, c.lower));
        EXPECT_FALSE(less(c.lower, c.lower));
    }
}

TEST(ModuleWithoutHost, FindsNoDependencyAndNotifiesNobody)
{
    RzTest::FakeDaemonManager manager;
    RzTest::TestModule module(L"M", nullptr);
    Daemon::IModule& m = module.Module();
    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ(0, m.Start(&manager));
    m.Stop(&manager);
    m.Uninit(&manager);

    module.dependencies = {{RzTest::TestGuid(1), GUID{}, nullptr, 0}};
    RzTest::LogCapture log;
    EXPECT_EQ(14, m.Init(&manager));
    EXPECT_EQ(1u, log.TextsContaining(L"Error 14 in function Daemon::AModule::LoadDependencies").size());
}
