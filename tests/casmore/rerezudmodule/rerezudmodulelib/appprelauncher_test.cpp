#include "casmore/rerezudmodule/rerezudmodulelib/source/appprelauncher.h"

#include "common/report.h"
#include "common/uniqueresource.h"
#include "tests/fakes/activation/fakeactivationmanager.h"
#include "tests/support/logcapture.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

using Rerezud::CAppPreLauncher;
using RzFake::FakeActivationManager;

namespace {

constexpr const wchar_t* kOobeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\OOBE\\OOBECompleteTimestamp";
constexpr const wchar_t* kOobeValue = L"OOBECompleteTimestamp";
constexpr const wchar_t* kMissingKeyReport = L"Error 14 in function Win32Helper::RegistryHelper::OpenSubKey: "
                                             L"Software\\Microsoft\\Windows\\CurrentVersion\\OOBE\\OOBECompleteTimestamp";
constexpr const wchar_t* kPreLaunchFunction = L"in function `anonymous-namespace'::PreLaunchApp";
constexpr DWORD kWaitMs = RzTest::kHangMs;

constexpr int64_t kMs = 10000;  // file-time ticks
constexpr int64_t kMinute = 60 * 1000 * kMs;

int64_t Ticks(const SYSTEMTIME& time)
{
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

SYSTEMTIME TimeAt(int64_t ticks)
{
    FILETIME file;
    file.dwLowDateTime = static_cast<DWORD>(ticks);
    file.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    SYSTEMTIME time;
    FileTimeToSystemTime(&file, &time);
    return time;
}

// The stored form: eight little-endian 16-bit fields.
std::vector<BYTE> Bytes(const SYSTEMTIME& t)
{
    const WORD fields[8] = {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
    std::vector<BYTE> bytes;
    for (WORD f : fields) {
        bytes.push_back(static_cast<BYTE>(f & 0xFF));
        bytes.push_back(static_cast<BYTE>(f >> 8));
    }
    return bytes;
}

// 15 June 2026, 12:00:00.000 UTC: the tests' "now".
const int64_t kNow = Ticks(SYSTEMTIME{2026, 6, 1, 15, 12, 0, 0, 0});

void DeleteOobeKey()
{
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kOobeKey);
    Common::UniqueHkey key;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kOobeKey, 0, KEY_READ, key.Put()))
        << "the OOBE key is still there";
}

Common::UniqueHkey CreateOobeKey()
{
    Common::UniqueHkey key;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kOobeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             key.Put(), nullptr));
    return key;
}

void WriteOobeValue(DWORD type, const std::vector<BYTE>& data)
{
    Common::UniqueHkey key = CreateOobeKey();
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key.Get(), kOobeValue, 0, type, data.data(), static_cast<DWORD>(data.size())));
}

void WriteOobeTime(int64_t ticks)
{
    WriteOobeValue(REG_BINARY, Bytes(TimeAt(ticks)));
}

class PreLaunchTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        registration.emplace(activation);
        ASSERT_EQ(S_OK, registration->Result());
        baseReferences = activation.References();
        DeleteOobeKey();
    }
    void TearDown() override
    {
        registration.reset();
        DeleteOobeKey();
        CoUninitialize();
    }

    // A pre-launcher whose clock reads `now` (in file-time ticks) when it is asked.
    CAppPreLauncher Make(int delayMs)
    {
        return CAppPreLauncher(delayMs, [this] { return TimeAt(now); });
    }

    bool WaitForReport(const std::wstring& part)
    {
        return RzTest::Eventually([&] { return !log.TextsContaining(part).empty(); });
    }

    int64_t now = kNow;
    FakeActivationManager activation;
    std::optional<RzFake::ActivationManagerRegistration> registration;
    long baseReferences = 0;
    RzTest::LogCapture log;
};

} // namespace

TEST_F(PreLaunchTest, DelayFollowsTheEndOfWindowsSetUp)
{
    struct Case {
        const char* what;
        std::optional<int64_t> oobeBefore;  // how long before now set-up ended; none: see raw
        std::optional<std::pair<DWORD, std::vector<BYTE>>> raw;  // a value written as it stands
        bool keyOnly;                       // the key without the value
        int delay;
        const wchar_t* report;              // the one report expected, or null
    };
    SYSTEMTIME badMonth = TimeAt(kNow - 10 * kMinute);
    badMonth.wMonth = 13;
    std::vector<BYTE> tooLong = Bytes(TimeAt(kNow - 10 * kMinute));
    tooLong.resize(20);
    std::vector<BYTE> tooShort = Bytes(TimeAt(kNow - 10 * kMinute));
    tooShort.resize(8);
    const wchar_t text[] = L"2026-06-15";
    const std::vector<BYTE> textBytes(reinterpret_cast<const BYTE*>(text),
                                      reinterpret_cast<const BYTE*>(text) + sizeof(text));

    const Case cases[] = {
        {"no key", {}, {}, false, 30000, kMissingKeyReport},
        {"key without the value", {}, {}, true, 30000, nullptr},
        {"a text value", {}, {{REG_SZ, textBytes}}, false, 30000,
         L"Error 11 (invalid parameter) in function Win32Helper::RegistryHelper::TryGetBinaryValue"},
        {"20 bytes", {}, {{REG_BINARY, tooLong}}, false, 30000,
         L"in function Win32Helper::RegistryHelper::TryGetBinaryValue"},
        {"8 bytes", {}, {{REG_BINARY, tooShort}}, false, 30000,
         L"Error 10 in function Rerezud::CAppPreLauncher::Start: OOBECompleteTimestamp holds 8 bytes, not 16"},
        {"month 13", {}, {{REG_BINARY, Bytes(badMonth)}}, false, 30000,
         L"Error 11 in function Rerezud::CAppPreLauncher::Start: OOBECompleteTimestamp holds no valid time"},
        {"10 s before", 10000 * kMs, {}, false, 30000, nullptr},
        {"exactly 30 s before", 30000 * kMs, {}, false, 30000, nullptr},
        {"30.001 s before", 30001 * kMs, {}, false, 4500000 - 30001, nullptr},
        {"10 minutes before", 10 * kMinute, {}, false, 65 * 60000, nullptr},
        {"1 ms short of 75 minutes before", 75 * kMinute - kMs, {}, false, 1, nullptr},
        {"exactly 75 minutes before", 75 * kMinute, {}, false, 30000, nullptr},
        {"two days before", 2 * 24 * 60 * kMinute, {}, false, 30000, nullptr},
        {"the same instant", 0, {}, false, 4500000, nullptr},
        {"1 ms in the future", -kMs, {}, false, 4500000, nullptr},
        {"a day in the future", -24 * 60 * kMinute, {}, false, 4500000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteOobeKey();
        if (c.oobeBefore)
            WriteOobeTime(kNow - *c.oobeBefore);
        else if (c.raw)
            WriteOobeValue(c.raw->first, c.raw->second);
        else if (c.keyOnly)
            CreateOobeKey();
        log.Clear();

        CAppPreLauncher preLauncher = Make(30000);
        preLauncher.Start();
        EXPECT_EQ(c.delay, preLauncher.Delay());
        preLauncher.Stop();

        const std::vector<std::wstring> reports = log.TextsContaining(L"Error ");
        if (c.report == nullptr) {
            EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : std::string(reports[0].begin(), reports[0].end()));
        } else {
            ASSERT_EQ(1u, reports.size());
            EXPECT_NE(std::wstring::npos, reports[0].find(c.report))
                << std::string(reports[0].begin(), reports[0].end());
        }
    }
}

TEST_F(PreLaunchTest, SecondStartComputesFromTheDelayTheFirstLeft)
{
    WriteOobeTime(kNow - 10 * kMinute);
    CAppPreLauncher preLauncher = Make(30000);
    preLauncher.Start();
    EXPECT_EQ(65 * 60000, preLauncher.Delay());
    preLauncher.Stop();

    now += kMinute;  // E is 11 minutes, not above D (65 minutes): D stays
    preLauncher.Start();
    EXPECT_EQ(65 * 60000, preLauncher.Delay());
    preLauncher.Stop();
    EXPECT_TRUE(activation.Activations().empty());
}

TEST_F(PreLaunchTest, PreLaunchesTheAppOnItsOwnThreadOnceTheDelayHasPassed)
{
    CAppPreLauncher preLauncher = Make(300);
    // The clock the delay is measured on, which has no 15.6 ms tick.
    const auto started = std::chrono::steady_clock::now();
    preLauncher.Start();
    ASSERT_TRUE(activation.WaitForActivations(1, kWaitMs));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));

    preLauncher.Stop();  // after the pre-launch: joins the ended thread
    EXPECT_FALSE(preLauncher.HasThread());
    const auto calls = activation.Activations();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"Torvane.Quellan_r8kd41fz37hwp!App", calls[0].appUserModelId);
    EXPECT_EQ(L"daemon_modules_started", calls[0].arguments);
    EXPECT_EQ(0x2000000u, calls[0].options);
    EXPECT_NE(GetCurrentThreadId(), calls[0].threadId);
    EXPECT_EQ(baseReferences, activation.References()) << "the manager was released";
    EXPECT_TRUE(log.TextsContaining(kPreLaunchFunction).empty());
}

TEST_F(PreLaunchTest, StopDuringTheDelayCancelsThePreLaunchAtOnce)
{
    CAppPreLauncher preLauncher = Make(600000);
    for (int round = 0; round < 10; ++round) {
        preLauncher.Start();
        // Odd rounds mostly stop a thread that waits already, even ones mostly one that has
        // not begun to: either way the delay, far beyond the bound, must not be waited out.
        if (round % 2 == 1)
            Sleep(20);
        RzTest::EndsInTime("a Stop during the delay", [&] { preLauncher.Stop(); });
        EXPECT_FALSE(preLauncher.HasThread()) << "round " << round;
    }
    EXPECT_TRUE(activation.Activations().empty());
}

TEST_F(PreLaunchTest, StartWhileAThreadExistsDoesNothing)
{
    CAppPreLauncher preLauncher = Make(100);
    preLauncher.Start();
    preLauncher.Start();
    ASSERT_TRUE(activation.WaitForActivations(1, kWaitMs));
    preLauncher.Start();  // the thread has pre-launched but has not been joined yet
    preLauncher.Stop();  // the thread has ended: nothing more can come of it
    EXPECT_EQ(1u, activation.Activations().size());

    // After the stop a new start waits and pre-launches again.
    preLauncher.Start();
    EXPECT_TRUE(activation.WaitForActivations(2, kWaitMs));
    preLauncher.Stop();
    EXPECT_EQ(2u, activation.Activations().size());
}

TEST_F(PreLaunchTest, AFailedPreLaunchIsReportedOnceAndNotRetried)
{
    struct Case {
        const char* what;
        bool registered;
        HRESULT createResult;
        HRESULT activateResult;
        size_t activations;
        HRESULT reported;
    };
    const Case cases[] = {
        {"activation fails", true, S_OK, E_ACCESSDENIED, 1, E_ACCESSDENIED},
        {"the manager cannot be created", true, E_OUTOFMEMORY, S_OK, 0, E_OUTOFMEMORY},
        {"no activation manager (as in Wine)", false, S_OK, S_OK, 0, REGDB_E_CLASSNOTREG},
    };
    registration.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeActivationManager manager;
        manager.SetCreateResult(c.createResult);
        manager.SetActivateResult(c.activateResult);
        std::optional<RzFake::ActivationManagerRegistration> local;
        if (c.registered) {
            local.emplace(manager);
            ASSERT_EQ(S_OK, local->Result());
        }
        log.Clear();

        CAppPreLauncher preLauncher = Make(0);
        preLauncher.Start();
        ASSERT_TRUE(WaitForReport(kPreLaunchFunction));
        preLauncher.Stop();

        EXPECT_EQ(c.activations, manager.Activations().size());
        const auto reports = log.TextsContaining(kPreLaunchFunction);
        ASSERT_EQ(1u, reports.size());
        wchar_t expected[512];
        _snwprintf(expected, 512, L"Error 2 in function `anonymous-namespace'::PreLaunchApp: "
                                  L"CasmoreRPC::CDaemonModule::LaunchProduct returned 0x%08X (%s)",
                   static_cast<unsigned>(c.reported), Common::HResultText(c.reported));
        expected[511] = 0;
        EXPECT_EQ(std::wstring(expected), reports[0]);
    }
}

TEST_F(PreLaunchTest, DestroyingAWaitingPreLauncherCancelsIt)
{
    // Its own wait for the worker is bounded; the worker has returned once it returns.
    {
        CAppPreLauncher preLauncher = Make(600000);
        preLauncher.Start();
        EXPECT_EQ(1, Rerezud::CWorkerThread::Unfinished());
    }
    EXPECT_EQ(0, Rerezud::CWorkerThread::Unfinished());
    EXPECT_TRUE(activation.Activations().empty());
}
