// exitcoderunner CODEFILE COMMAND...: runs COMMAND, waits for it, writes its exit code in
// hex to CODEFILE and ends with the same code. scripts/wine-run.sh runs every program
// through it: a Linux exit status keeps only the low byte of a Windows exit code, so
// 0xC0000005 would reach the shell as 5.
#include <windows.h>

#include <cstdio>

namespace {

// The rest of a command line after its first argument and the blanks that follow it.
// The arguments before COMMAND are paths without quotes or spaces inside them.
const wchar_t* SkipArgument(const wchar_t* p)
{
    const bool quoted = *p == L'"';
    if (quoted)
        ++p;
    while (*p != L'\0' && (quoted ? *p != L'"' : *p != L' ' && *p != L'\t'))
        ++p;
    if (quoted && *p == L'"')
        ++p;
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

bool WriteCode(const wchar_t* file, DWORD code)
{
    char text[16];
    const int n = wsprintfA(text, "0x%08lX\n", code);
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(h, text, static_cast<DWORD>(n), &written, nullptr) && written == static_cast<DWORD>(n);
    CloseHandle(h);
    return ok;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const wchar_t* command = SkipArgument(SkipArgument(GetCommandLineW()));
    const size_t length = lstrlenW(command) + 1;
    wchar_t* line = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, length * sizeof(wchar_t)));
    if (line == nullptr)
        return 2;
    lstrcpyW(line, command);

    // The program shares this process's standard streams.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "exitcoderunner: cannot start %ls (error %lu)\n", line, GetLastError());
        return 2;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    WriteCode(argv[1], code);
    return static_cast<int>(code);
}
