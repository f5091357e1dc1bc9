#pragma once

#include "common/uniqueresource.h"

#include <windows.h>

#include <string>

namespace RzTest {

// The folder of the running test program, with its final separator.
inline std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring file(path, n < MAX_PATH ? n : 0);
    return file.substr(0, file.find_last_of(L"\\/") + 1);
}

// The job of the test program's children: closed, with its last handle, when the program
// ends however it ends, and then it ends them too, so that no child of a program the
// watchdog ended goes on holding what later tests use.
inline HANDLE ChildrenJob()
{
    static const HANDLE job = [] {
        HANDLE created = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (created != nullptr &&
            !SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
            CloseHandle(created);
            created = nullptr;
        }
        return created;
    }();
    return job;
}

// Starts a command line in a process of its own, which ends at the latest with the test
// program. The process handle, or an invalid one when it cannot be started (GetLastError
// tells why).
inline Common::UniqueHandle StartProcess(std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
        return Common::UniqueHandle();
    const HANDLE job = ChildrenJob();
    if (job == nullptr || !AssignProcessToJobObject(job, process.hProcess)) {
        const DWORD error = job == nullptr ? ERROR_INVALID_HANDLE : GetLastError();
        TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        SetLastError(error);
        return Common::UniqueHandle();
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    return Common::UniqueHandle(process.hProcess);
}

// Starts a program of the test's folder with the given arguments, as StartProcess.
inline Common::UniqueHandle StartBeside(const wchar_t* program, const std::wstring& arguments)
{
    return StartProcess(L"\"" + ProgramFolder() + program + L"\" " + arguments);
}

// The process's exit code once it has ended; a process that has not ended after a wait
// only a hang reaches is ended with code 253.
inline DWORD WaitForExit(const Common::UniqueHandle& process)
{
    DWORD code = 259;
    if (WaitForSingleObject(process.Get(), 120000) != WAIT_OBJECT_0)
        TerminateProcess(process.Get(), 253);
    GetExitCodeProcess(process.Get(), &code);
    return code;
}

} // namespace RzTest
