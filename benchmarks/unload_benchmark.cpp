// How long FreeLibrary of the shipped library takes in each state of its module: runs the
// unload host of the tests (tests/dynamicmodulehost/unloadhost.cpp) once per mode and run,
// in a process of its own each time, and prints the median and the longest of each mode.
//
//   unload_benchmark [runs]      default: 5 runs
//
// The host's Init writes the endpoint lists: C:\ProgramData\Quellan is taken for the run
// (what was there is put back), so it does not run beside the tests.
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/programfolder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Mode {
    const wchar_t* name;
    const char* meaning;
};

constexpr Mode kModes[] = {
    {L"loaded", "not initialised"},
    {L"initialised", "initialised"},
    {L"started", "started"},
    {L"stopped", "stopped and uninitialised"},
    {L"notifying", "initialised, a notification inside that goes on"},
    {L"held", "initialised, a notification inside held by the loader lock"},
};

// Runs the host in the mode; the milliseconds it printed, or -1 when it failed.
long RunHost(const std::wstring& host, const wchar_t* mode)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + host + L"\" " + mode;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char chunk[256];
        DWORD got = 0;
        while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0)
            output.append(chunk, got);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(readEnd);
    if (!started)
        return -1;
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    unsigned long long took = 0;
    const size_t at = output.find("FreeLibrary took ");
    if (code != 0 || at == std::string::npos || std::sscanf(output.c_str() + at, "FreeLibrary took %llu", &took) != 1) {
        std::fprintf(stderr, "%ls: the host ended with %lu\n", mode, static_cast<unsigned long>(code));
        return -1;
    }
    return static_cast<long>(took);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::wstring host = RzTest::ProgramFolder() + L"..\\tests\\dynamicmodulehost\\unload\\rz_unload_host.exe";
    RzTest::DataFolderGuard dataFolder;

    std::printf("FreeLibrary of the shipped library, %d runs of each state, in milliseconds.\n\n", runs);
    std::printf("| state of the module | median | longest |\n");
    std::printf("|---|---|---|\n");
    std::fflush(stdout);
    for (const Mode& mode : kModes) {
        std::vector<long> times;
        for (int run = 0; run < runs; ++run) {
            const long took = RunHost(host, mode.name);
            if (took < 0)
                return 1;
            times.push_back(took);
        }
        std::sort(times.begin(), times.end());
        std::printf("| %s (%ls) | %ld | %ld |\n", mode.meaning, mode.name, times[times.size() / 2], times.back());
        std::fflush(stdout);
    }
    return 0;
}
