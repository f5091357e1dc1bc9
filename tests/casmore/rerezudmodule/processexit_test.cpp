// What the module's statics do when their process ends (ExitProcess) while work runs on
// another thread: the platform has ended that thread already, so nothing may wait for it.
#include "common/uniqueresource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Runs "rundll32 <library>,<export>" from the program's folder; the export ends its
// process. Fails when the process does not end within 20 s or ends with another code.
void ExpectProcessEnds(const wchar_t* library, const wchar_t* entry)
{
    std::wstring command = L"rundll32.exe " + ProgramFolder() + library + L"," + entry;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << GetLastError();
    Common::UniqueHandle child(process.hProcess);
    CloseHandle(process.hThread);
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
