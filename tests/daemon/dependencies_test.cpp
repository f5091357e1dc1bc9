// Dependencies of a module: found, initialised, bound, started, stopped and released
// through the host, with rollback when one is missing or fails.
#include "common/guid.h"
#include "daemon/amodule.h"
#include "tests/daemon/testmodules.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RzTest::Journal;
using RzTest::TestGuid;

namespace {

const GUID kClassA = TestGuid(1), kClassB = TestGuid(2), kClassC = TestGuid(3);
const GUID kInterfaceA = TestGuid(11), kInterfaceB = TestGuid(12), kInterfaceC = TestGuid(13);
int g_unbound;  // what an out holds before anything is stored through it
void* const kUnbound = &g_unbound;

std::wstring Text(const GUID& guid)
{
    wchar_t text[Common::GUID::kTextSize];
    Common::GUID::ToString(guid, text, Common::GUID::kTextSize);
    return text;
}

// Module M depending on A, B and C, each binding one interface; the host serves all three.
class DependencyTest : public testing::Test {
protected:
    Journal journal;
    RzTest::FakeDaemonHost host{&journal};
    RzTest::FakeDaemonManager manager;
    RzTest::FakeDependency a{L"A", &journal}, b{L"B", &journal}, c{L"C", &journal};
    int interfaceA = 0, interfaceB = 0, interfaceC = 0;
    void* boundA = kUnbound;
    void* boundB = kUnbound;
    void* boundC = kUnbound;
    RzTest::TestModule module{L"M", &journal};
    Daemon::IModule& m = module.Module();

    void SetUp() override
    {
        a.offered = {{kInterfaceA, &interfaceA}};
        b.offered = {{kInterfaceB, &interfaceB}};
        c.offered = {{kInterfaceC, &interfaceC}};
        host.AddModule(kClassA, &a);
        host.AddModule(kClassB, &b);
        host.AddModule(kClassC, &c);
        Depend(0, 0, 0);
        m.SetHost(&host);
        host.WatchState(&m);
    }

    void Depend(int flagsA, int flagsB, int flagsC)
    {
        module.dependencies = {{kClassA, kInterfaceA, &boundA, flagsA},
                               {kClassB, kInterfaceB, &boundB, flagsB},
                               {kClassC, kInterfaceC, &boundC, flagsC}};
    }

    // The requests M sent to its dependencies (not the interface look-ups).
    Journal Requests()
    {
        Journal requests;
        for (const std::string& entry : journal)
            if (entry.size() > 2 && entry[1] == '.' && entry.find("FindInterface") == std::string::npos &&
                entry[0] != 'M')
                requests.push_back(entry);
        journal.clear();
        return requests;
    }
};

} // namespace

TEST_F(DependencyTest, EveryStepReachesTheDependenciesInOrder)
{
    module.dependencies[2].out = nullptr;  // C binds nothing

    ASSERT_EQ(0, m.Init(&manager));
    EXPECT_EQ((Journal{"M.EnumDependencies", "host.FindModule A", "host.FindModule B", "host.FindModule C",
                       "A.Init", "B.Init", "C.Init", "A.FindInterface", "B.FindInterface", "M.Initialize",
                       "host.OnModuleStateChanged"}),
              journal);
    EXPECT_EQ(&interfaceA, boundA);
    EXPECT_EQ(&interfaceB, boundB);
    EXPECT_EQ(kUnbound, boundC);
    journal.clear();

    ASSERT_EQ(0, m.Start(&manager));
    EXPECT_EQ((Journal{"A.Start", "B.Start", "C.Start", "M.Start", "host.OnModuleStateChanged"}), journal);
    journal.clear();
    m.Stop(&manager);
    EXPECT_EQ((Journal{"M.Stop", "C.Stop", "B.Stop", "A.Stop", "host.OnModuleStateChanged"}), journal);
    journal.clear();
    m.Uninit(&manager);
    EXPECT_EQ((Journal{"M.Uninitialize", "C.Uninit", "B.Uninit", "A.Uninit", "host.OnModuleStateChanged"}), journal);
    EXPECT_EQ(nullptr, boundA);
    EXPECT_EQ(nullptr, boundB);
    EXPECT_EQ(kUnbound, boundC);

    // Every request names M itself as the requester.
    for (const RzTest::FakeDependency* d : {&a, &b, &c}) {
        ASSERT_EQ(4u, d->requesters.size());
        for (Common::IInterfaceProvider* requester : d->requesters)
            EXPECT_EQ(static_cast<Common::IInterfaceProvider*>(&m), requester);
    }
}

TEST_F(DependencyTest, RegisterDependencyKeepsTheRecordAndZeroesAnUnusedInterfaceId)
{
    DependencyEnumTarget target;
    void* out = nullptr;
    EXPECT_EQ(0, target.RegisterDependency(kClassA, kInterfaceA, &out, kDependencyOptional));
    EXPECT_EQ(0, target.RegisterDependency(kClassB, kInterfaceB, nullptr, 0));
    ASSERT_EQ(2u, target.Records().size());
    const DependencyRecord& bound = target.Records()[0];
    EXPECT_TRUE(IsEqualGUID(kClassA, bound.classId));
    EXPECT_EQ(nullptr, bound.module);
    EXPECT_TRUE(IsEqualGUID(kInterfaceA, bound.interfaceId));
    EXPECT_EQ(&out, bound.out);
    EXPECT_EQ(kDependencyOptional, bound.flags);
    const DependencyRecord& unbound = target.Records()[1];
    EXPECT_TRUE(IsEqualGUID(kClassB, unbound.classId));
    EXPECT_TRUE(IsEqualGUID(GUID{}, unbound.interfaceId));
    EXPECT_EQ(nullptr, unbound.out);
}

TEST_F(DependencyTest, MissingRequiredModuleFailsInitBeforeAnythingIsInitialized)
{
    RzTest::FakeDaemonHost partial(&journal);
    partial.AddModule(kClassA, &a);
    partial.AddModule(kClassC, &c);
    m.SetHost(&partial);
    RzTest::LogCapture log;

    EXPECT_EQ(14, m.Init(&manager));
    EXPECT_EQ((std::vector<std::wstring>{L"Error 14 in function Daemon::AModule::LoadDependencies: Module M requires "
                                         L"dependent module " +
                                         Text(kClassB) +
                                         L", which was not found in the daemon. Update your daemon module list "
                                         L"accordingly."}),
              log.Texts());
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(0, partial.notifications);
    EXPECT_EQ(0, m.GetState());
    EXPECT_EQ(kUnbound, boundA);

    // The list was left empty, not half filled: with B served, Init finds all three again.
    m.SetHost(&host);
    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ((Journal{"A.Init", "B.Init", "C.Init"}), Requests());
    EXPECT_EQ(3u, host.findRequests.size());
}

TEST_F(DependencyTest, MissingOptionalModuleIsLoggedAndDropped)
{
    Depend(0, kDependencyOptional, 0);
    RzTest::FakeDaemonHost partial(&journal);
    partial.AddModule(kClassA, &a);
    partial.AddModule(kClassC, &c);
    m.SetHost(&partial);
    RzTest::LogCapture log(3);

    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ((std::vector<std::wstring>{L"Optional dependency " + Text(kClassB) + L" not found for module M"}),
              log.Texts());
    EXPECT_EQ((Journal{"A.Init", "C.Init"}), Requests());
    EXPECT_EQ(kUnbound, boundB);
    m.Uninit(&manager);
    EXPECT_EQ((Journal{"C.Uninit", "A.Uninit"}), Requests());
}

TEST_F(DependencyTest, FailingDependencyInitIsUndoneOrDropped)
{
    struct Case {
        const char* name;
        RzTest::FakeDependency* failing;
        int flagsB;
        int result;
        Journal requests;
    } cases[] = {
        {"required B fails", &b, 0, 5, {"A.Init", "B.Init", "A.Uninit"}},
        {"required C fails", &c, 0, 5, {"A.Init", "B.Init", "C.Init", "B.Uninit", "A.Uninit"}},
        {"optional B fails", &b, kDependencyOptional, 0, {"A.Init", "B.Init", "C.Init"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        boundA = boundB = boundC = kUnbound;
        journal.clear();
        Depend(0, cs.flagsB, 0);
        cs.failing->initResult = 5;

        EXPECT_EQ(cs.result, m.Init(&manager));
        Journal all = journal;
        EXPECT_EQ(cs.requests, Requests());
        if (cs.result == 0) {
            // A and C are kept and bound once each; B is neither asked nor bound.
            EXPECT_EQ(&interfaceA, boundA);
            EXPECT_EQ(kUnbound, boundB);
            EXPECT_EQ(&interfaceC, boundC);
            EXPECT_EQ((Journal{"A.FindInterface", "C.FindInterface"}), RzTest::Only(all, {"A.Find", "B.Find", "C.Find"}));
            m.Uninit(&manager);
            EXPECT_EQ((Journal{"C.Uninit", "A.Uninit"}), Requests());
        } else {
            EXPECT_EQ((Journal{}), RzTest::Only(all, {"M.Initialize", "host.OnModuleStateChanged"}));
            EXPECT_EQ(0, m.GetState());
        }
        cs.failing->initResult = 0;
    }
}

TEST_F(DependencyTest, MissingOptionalInterfaceIsLoggedAndBoundAsNull)
{
    Depend(0, kDependencyOptional, 0);
    b.offered.clear();
    RzTest::LogCapture log(3);

    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ(nullptr, boundB);
    EXPECT_EQ(&interfaceA, boundA);
    EXPECT_EQ(&interfaceC, boundC);
    EXPECT_EQ((std::vector<std::wstring>{L"Optional interface " + Text(kInterfaceB) +
                                         L" not found in daemon module B for module M."}),
              log.TextsContaining(L"Optional"));
}

TEST_F(DependencyTest, MissingRequiredInterfaceReleasesEveryDependency)
{
    b.offered.clear();
    RzTest::LogCapture log;

    EXPECT_EQ(14, m.Init(&manager));
    EXPECT_EQ((Journal{"A.Init", "B.Init", "C.Init", "C.Uninit", "B.Uninit", "A.Uninit"}), Requests());
    // A was bound before B's interface was found missing; nothing stays bound.
    EXPECT_EQ(nullptr, boundA);
    EXPECT_EQ(nullptr, boundB);
    EXPECT_EQ(nullptr, boundC);
    EXPECT_EQ((std::vector<std::wstring>{L"Error 14 in function Daemon::AModule::InitDependencies: Module M requires "
                                         L"interface " +
                                         Text(kInterfaceB) + L", which was not found in daemon module B."}),
              log.Texts());
    EXPECT_EQ(0, host.notifications);
    EXPECT_EQ(0, m.GetState());
}
