#include "casmore/rerezudmodule/rerezudmodulelib/source/appprelauncher.h"

#include "casmore/rerezudmodule/rerezudmodulelib/source/activationmanager.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/windowsruntime.h"
#include "common/comptr.h"
#include "common/deadline.h"
#include "common/errorcodes.h"
#include "common/report.h"
#include "common/uniqueresource.h"
#include "win32helper/registryhelper.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <utility>

namespace Rerezud {

namespace {

constexpr const char* kStartFunction = "Rerezud::CAppPreLauncher::Start";

constexpr const wchar_t* kOobeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\OOBE\\OOBECompleteTimestamp";
constexpr const wchar_t* kOobeValue = L"OOBECompleteTimestamp";

// The pre-launch always names the packaged app itself, whatever the product id says.
constexpr const wchar_t* kAppUserModelId = L"Torvane.Quellan_r8kd41fz37hwp!App";
constexpr const wchar_t* kPreLaunchArguments = L"daemon_modules_started";

int64_t ToTicks(const FILETIME& time)
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The stored value: a SYSTEMTIME in UTC, eight little-endian 16-bit fields.
SYSTEMTIME SystemTimeFromBytes(const BYTE (&data)[16])
{
    WORD fields[8];
    for (int i = 0; i < 8; ++i)
        fields[i] = static_cast<WORD>(data[2 * i] | (data[2 * i + 1] << 8));
    SYSTEMTIME time;
    time.wYear = fields[0];
    time.wMonth = fields[1];
    time.wDayOfWeek = fields[2];
    time.wDay = fields[3];
    time.wHour = fields[4];
    time.wMinute = fields[5];
    time.wSecond = fields[6];
    time.wMilliseconds = fields[7];
    return time;
}

// Reads when Windows set-up finished. False when that cannot be had: the registry helper
// reports a missing key and a value of the wrong type or too long; a missing value is
// no failure; a value too short or no valid time is reported here. Nothing undefined is
// ever used.
bool ReadOobeCompleteTime(FILETIME* oobe)
{
    Common::UniqueHkey key;
    if (Win32Helper::RegistryHelper::OpenSubKey(HKEY_LOCAL_MACHINE, kOobeKey, key.Put()) != 0)
        return false;
    BYTE data[16] = {};
    uint64_t size = sizeof(data);
    bool notFound = false;
    if (Win32Helper::RegistryHelper::TryGetBinaryValue(key.Get(), kOobeValue, data, &size, &notFound) != 0 ||
        notFound)
        return false;
    if (size != sizeof(data)) {
        Common::ReportError(kStartFunction, Common::OutOfBounds, L"%s holds %u bytes, not 16", kOobeValue,
                            static_cast<unsigned>(size));
        return false;
    }
    const SYSTEMTIME time = SystemTimeFromBytes(data);
    if (!SystemTimeToFileTime(&time, oobe)) {
        Common::ReportError(kStartFunction, Common::InvalidParameter, L"%s holds no valid time", kOobeValue);
        return false;
    }
    return true;
}

// Holds the pre-launch back until the OOBE window has passed since set-up ended, when
// that is later than the delay; an end of set-up in the future (clock set back) waits the
// whole window.
int DelayAfterOobe(int delay, int window, const FILETIME& now, const FILETIME& oobe)
{
    const int64_t current = ToTicks(now);
    const int64_t end = ToTicks(oobe);
    if (current <= end)
        return window;
    const int64_t elapsed = (current - end) / 10000;
    if (delay < elapsed && elapsed < window)
        return static_cast<int>(window - elapsed);
    return delay;
}

// Asks the platform to pre-launch the companion app; a failure is reported once and not
// retried.
void PreLaunchApp()
{
    // Declared first so that it ends last, after the manager has been released.
    RoInitGuard runtime(true);
    Common::ComPtr<IApplicationActivationManager> manager;
    HRESULT hr = CoCreateInstance(CLSID_ApplicationActivationManager, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IApplicationActivationManager, manager.PutVoid());
    if (SUCCEEDED(hr)) {
        DWORD processId = 0;
        hr = manager->ActivateApplication(kAppUserModelId, kPreLaunchArguments, kActivatePreLaunch, &processId);
    }
    if (FAILED(hr))
        Common::ReportError("`anonymous-namespace'::PreLaunchApp", Common::SystemError, L"%S returned 0x%08X (%s)",
                            "CasmoreRPC::CDaemonModule::LaunchProduct", static_cast<unsigned>(hr),
                            Common::HResultText(hr));
}

SYSTEMTIME CurrentUtcTime()
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    return now;
}

// Longest wait for a thread that a destroyed pre-launcher still had.
constexpr DWORD kDestroyJoinMs = 5000;

} // namespace

CAppPreLauncher::CAppPreLauncher() : CAppPreLauncher(kDefaultDelayMs, CurrentUtcTime) {}

CAppPreLauncher::CAppPreLauncher(int delayMs, UtcClock clock) : m_delay(delayMs), m_clock(std::move(clock)) {}

CAppPreLauncher::~CAppPreLauncher()
{
    StopWithin(kDestroyJoinMs);
}

bool CAppPreLauncher::StopWithin(DWORD timeoutMs)
{
    if (!m_thread.Exists())
        return true;
    // The request lands even when the mutex cannot be had: the thread holds it while it
    // activates, at process exit it may have been ended while holding it, and at unload
    // it may be kept from its wait by the loader lock. Taking the mutex only keeps the
    // wake-up from falling between the thread's test and its wait.
    m_stopRequested = true;
    const Common::Deadline deadline(timeoutMs);
    std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
    while (!lock.try_lock() && deadline.RemainingMs() != 0)
        Sleep(1);
    if (lock.owns_lock())
        lock.unlock();
    m_wake.notify_all();
    return m_thread.JoinFor(deadline.RemainingMs());
}

void CAppPreLauncher::Start()
{
    if (m_thread.Exists())
        return;
    FILETIME oobe;
    if (ReadOobeCompleteTime(&oobe)) {
        const SYSTEMTIME current = m_clock();
        FILETIME now;
        if (SystemTimeToFileTime(&current, &now))
            m_delay = DelayAfterOobe(m_delay, m_oobeWindow, now, oobe);
        else
            Common::ReportSystemError(kStartFunction, GetLastError(), "SystemTimeToFileTime");
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = false;
    }
    m_thread.Start(kStartFunction, ThreadProc, this);
}

void CAppPreLauncher::Stop()
{
    RequestStop();
    m_thread.Join();
}

void CAppPreLauncher::RequestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_all();
}

DWORD WINAPI CAppPreLauncher::ThreadProc(void* self)
{
    try {
        static_cast<CAppPreLauncher*>(self)->Run();
    } catch (const std::exception& e) {
        Common::ReportError("Rerezud::CAppPreLauncher::Run", Common::StlException, L"%S", e.what());
    }
    return 0;
}

void CAppPreLauncher::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delay);
    // Only a stop request ends the wait early; a wake-up without one waits on.
    if (m_wake.wait_until(lock, deadline, [this] { return m_stopRequested.load(); }))
        return;
    PreLaunchApp();
}

} // namespace Rerezud
