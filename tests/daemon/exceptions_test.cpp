// Exceptions inside the framework become error 4 reports and never leave a request.
#include "daemon/amodule.h"
#include "tests/daemon/failingallocation.h"
#include "tests/daemon/testmodules.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using RzTest::Journal;

TEST(FrameworkExceptions, ExceptionWhileLoadingDependenciesFailsInit)
{
    Journal journal;
    RzTest::FakeDaemonHost host(&journal);
    RzTest::FakeDaemonManager manager;
    RzTest::FakeDependency a(L"A", &journal);
    host.AddModule(RzTest::TestGuid(1), &a);
    RzTest::TestModule module(L"M", &journal);
    module.dependencies = {{RzTest::TestGuid(1), GUID{}, nullptr, 0}};
    module.enumThrows = "enumeration broke";
    Daemon::IModule& m = module.Module();
    m.SetHost(&host);
    RzTest::LogCapture log;

    EXPECT_EQ(4, m.Init(&manager));
    EXPECT_EQ((std::vector<std::wstring>{
                  L"Error 4 in function Daemon::AModule::LoadDependencies: STL exception: enumeration broke"}),
              log.Texts());
    EXPECT_EQ((Journal{"M.EnumDependencies"}), journal);
    EXPECT_EQ(0, m.GetState());

    module.enumThrows = nullptr;
    EXPECT_EQ(0, m.Init(&manager));
    EXPECT_EQ(1, m.GetState());
}

TEST(FrameworkExceptions, AllocationFailuresAreReportedAndAddNothing)
{
    RzTest::LogCapture log;

    DependencyEnumTarget target;
    RzTest::FailAllocationAfter(0);
    EXPECT_EQ(4, target.RegisterDependency(RzTest::TestGuid(1), RzTest::TestGuid(2), nullptr, 0));
    EXPECT_TRUE(target.Records().empty());

    RzTest::TestModule module(L"M", nullptr);
    int extra = 0;
    RzTest::FailAllocationAfter(0);
    EXPECT_EQ(4, module.RegisterInterfaceBase(RzTest::TestGuid(3), &extra));
    EXPECT_EQ(nullptr, module.FindInterface(RzTest::TestGuid(3)));
    EXPECT_EQ(&module.Module(), module.FindInterface(Daemon::kModuleInterfaceId));

    EXPECT_EQ((std::vector<std::wstring>{
                  L"Error 4 in function DependencyEnumTarget::RegisterDependency: STL exception: std::bad_alloc",
                  L"Error 4 in function Common::CExtensible<class Daemon::IModule>::RegisterInterfaceBase: STL "
                  L"exception: std::bad_alloc"}),
              log.Texts());
}
