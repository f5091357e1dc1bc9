// A program for the test of scripts/wine-run.sh: "crash" writes through a null pointer,
// "crash-child" runs "crash" in a child process and ends with 0, a number ends with it.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    const std::wstring action = argc > 1 ? argv[1] : L"";
    if (action == L"crash") {
        *static_cast<volatile int*>(nullptr) = 1;
        return 0;
    }
    if (action == L"crash-child") {
        std::wstring line = L"\"" + std::wstring(argv[0]) + L"\" crash";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
            return 2;
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return 0;
    }
    return static_cast<int>(std::wcstoul(action.c_str(), nullptr, 0));
}
