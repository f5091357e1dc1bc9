#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/workerthread.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace Rerezud {

// Pre-launches the companion app in the background some time after the module starts:
// 30 s by default, held back until 75 minutes after the end of Windows set-up (OOBE) on
// a machine set up recently. The module's Start hook calls Start and its Stop hook Stop,
// both on the host's thread; the pre-launch runs on a thread of its own.
class CAppPreLauncher {
public:
    // The current time in UTC; GetSystemTime in production.
    using UtcClock = std::function<SYSTEMTIME()>;

    static constexpr int kDefaultDelayMs = 30000;
    static constexpr int kOobeWindowMs = 4500000;

    CAppPreLauncher();
    // For tests: the first delay and the clock that the delay rule reads.
    CAppPreLauncher(int delayMs, UtcClock clock);
    // Stops a thread still running (the owner is expected to have called Stop), waiting
    // a bounded time for it.
    ~CAppPreLauncher();
    CAppPreLauncher(const CAppPreLauncher&) = delete;
    CAppPreLauncher& operator=(const CAppPreLauncher&) = delete;

    // Unless a pre-launch thread exists, computes the delay from the OOBE time and starts
    // the thread, which pre-launches the app when the delay has passed. The delay is kept
    // for the next start. Failures are reported; nothing is returned.
    void Start();
    // Cancels a pre-launch that has not happened yet, waits for the thread to end and
    // forgets it. Blocks while an activation is in progress. Harmless without a thread.
    void Stop();
    // As Stop, but waits at most timeoutMs in all; returns whether the thread has ended.
    bool StopWithin(DWORD timeoutMs);

    bool HasThread() const { return m_thread.Exists(); }
    // The delay in milliseconds that the last Start computed (the host's thread only).
    int Delay() const { return m_delay; }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Run();
    void RequestStop();

    CWorkerThread m_thread;
    // The thread holds the mutex for its whole run except while it waits, so a stop
    // request either lands before the wait ends or waits for the activation to finish.
    std::condition_variable m_wake;
    std::mutex m_mutex;
    // Written under m_mutex, except by StopWithin, which may not get it.
    std::atomic<bool> m_stopRequested{false};
    // Written by Start before the thread exists; read by the thread.
    int m_delay;
    const int m_oobeWindow = kOobeWindowMs;
    UtcClock m_clock;
};

} // namespace Rerezud
