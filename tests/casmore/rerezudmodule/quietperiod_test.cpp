// The quiet period's end when its process ends while it runs.
#include "common/uniqueresource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Keeps the trailing backslash, so a file name can be appended directly: C:\bin\tests.exe gives
// C:\bin\.
std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

} // namespace

TEST(QuietPeriod, ProcessThatExitsDuringAPeriodEnds)
{
    // Kept in a non-const string because CreateProcessW may write to the command line it is given.
    std::wstring command = L"rundll32.exe " + ProgramFolder() + L"rz_quietperiod_exit.dll,ExitDuringQuietPeriod";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << GetLastError();
    Common::UniqueHandle child(process.hProcess);
    // Only the process handle is needed for waiting; the thread handle would otherwise leak.
    CloseHandle(process.hThread);
    const DWORD waited = WaitForSingleObject(child.Get(), 20000);
    // A hung child is ended before the assertion below leaves the test, so that it does not
    // linger.
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(child.Get(), 1);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the process hangs in the quiet period's destruction";
    DWORD code = 1;
    GetExitCodeProcess(child.Get(), &code);
    EXPECT_EQ(0u, code);
}
