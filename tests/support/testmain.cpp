// Test main: a watchdog prints the test that hangs and ends the program, because a
// hang under Wine is otherwise silent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::atomic<ULONGLONG> g_testStart{0};
char g_testName[512];

class WatchdogListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override
    {
        std::snprintf(g_testName, sizeof(g_testName), "%s.%s", info.test_suite_name(), info.name());
        g_testStart = GetTickCount64();
    }
    void OnTestEnd(const testing::TestInfo&) override { g_testStart = 0; }
};

DWORD WINAPI Watchdog(void*)
{
    const char* env = std::getenv("RZ_TEST_WATCHDOG_SECONDS");
    const ULONGLONG limit = (env != nullptr ? std::strtoull(env, nullptr, 10) : 90) * 1000;
    for (;;) {
        Sleep(250);
        ULONGLONG start = g_testStart;
        if (start != 0 && GetTickCount64() - start > limit) {
            std::fprintf(stderr, "watchdog: test %s hung for more than %llu s\n", g_testName, limit / 1000);
            std::fflush(stderr);
            std::fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

// A crash names the test and ends the program at once, with the exception code as its
// exit code.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    std::fprintf(stderr, "crash: test %s raised exception 0x%08lX at %p\n", g_testName,
                 static_cast<unsigned long>(r->ExceptionCode), r->ExceptionAddress);
    std::fflush(stderr);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), r->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main(int argc, char** argv)
{
    SetUnhandledExceptionFilter(OnUnhandledException);
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
    if (HANDLE t = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr))
        CloseHandle(t);
    return RUN_ALL_TESTS();
}
