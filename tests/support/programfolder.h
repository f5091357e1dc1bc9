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

// Starts a command line in a process of its own. The process handle, or an invalid one
// when it cannot be started (GetLastError tells why).
inline Common::UniqueHandle StartProcess(std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return Common::UniqueHandle();
    CloseHandle(process.hThread);
    return Common::UniqueHandle(process.hProcess);
}

} // namespace RzTest
