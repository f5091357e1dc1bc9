// What the module's statics do when their process ends (ExitProcess) while work runs on
// another thread: the platform has ended that thread already, so nothing may wait for it;
// and the libraries of the objects from outside may have been detached already, so none
// may be called.
#include "tests/casmore/rerezudmodule/processexitcodes.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/programfolder.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

const char* WhyNot(DWORD code)
{
    switch (code) {
    case RzTest::kExitScenarioNotSetUp:
        return "the scenario was not set up";
    case RzTest::kExitCalledOutside:
        return "an outside object was called while the process ended";
    default:
        return "the export did not run";
    }
}

// Runs "rundll32 <library>,<export>" from the program's folder; the export sets up its
// scenario and ends its process with a code of its own. Fails when the process hangs, or
// ends with another code: rundll32's own 0 for a missing library or entry, the code of a
// scenario that could not be set up, or that of an outside object called at exit.
void ExpectProcessEnds(const wchar_t* library, const wchar_t* entry)
{
    Common::UniqueHandle child =
        RzTest::StartProcess(L"rundll32.exe " + RzTest::ProgramFolder() + library + L"," + entry);
    ASSERT_TRUE(child) << GetLastError();
    const DWORD waited = WaitForSingleObject(child.Get(), RzTest::kHangMs);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(child.Get(), 1);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the process hangs in its statics' destruction";
    DWORD code = 1;
    GetExitCodeProcess(child.Get(), &code);
    EXPECT_EQ(RzTest::kExitScenarioEnded, code) << WhyNot(code);
}

} // namespace

TEST(ProcessExit, EndsDuringAQuietPeriod)
{
    ExpectProcessEnds(L"rz_quietperiod_exit.dll", L"ExitDuringQuietPeriod");
}

// The subscriber leaves its enumerator alone, too.
TEST(ProcessExit, EndsWhileANotificationIsInsideTheSink)
{
    ExpectProcessEnds(L"rz_subscriber_exit.dll", L"ExitDuringNotification");
}

// The shipped library with its module started, subscribed to the endpoint notifications
// and to the settings server: it unregisters nothing, releases nothing and gives back no
// apartment or library, since the platform reclaims them all.
TEST(ProcessExit, ShippedLibraryLeavesOutsideObjectsAlone)
{
    RzTest::DataFolderGuard dataFolder;  // the module's Init writes the lists
    ExpectProcessEnds(L"rz_module_exit.dll", L"ExitWhileStarted");
}
