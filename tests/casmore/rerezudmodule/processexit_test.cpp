// What the module's statics do when their process ends (ExitProcess) while work runs on
// another thread: the platform has ended that thread already, so nothing may wait for it.
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Runs "rundll32 <library>,<export>" from the program's folder; the export ends its
// process. Fails when the process does not end within 20 s or ends with another code.
void ExpectProcessEnds(const wchar_t* library, const wchar_t* entry)
{
    Common::UniqueHandle child =
        RzTest::StartProcess(L"rundll32.exe " + RzTest::ProgramFolder() + library + L"," + entry);
    ASSERT_TRUE(child) << GetLastError();
    const DWORD waited = WaitForSingleObject(child.Get(), 20000);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(child.Get(), 1);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the process hangs in its statics' destruction";
    DWORD code = 1;
    GetExitCodeProcess(child.Get(), &code);
    EXPECT_EQ(0u, code);
}

} // namespace

TEST(ProcessExit, EndsDuringAQuietPeriod)
{
    ExpectProcessEnds(L"rz_quietperiod_exit.dll", L"ExitDuringQuietPeriod");
}

TEST(ProcessExit, EndsWhileANotificationIsInsideTheSink)
{
    ExpectProcessEnds(L"rz_subscriber_exit.dll", L"ExitDuringNotification");
}
