#pragma once

#include "common/uniqueresource.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Rerezud {

// The quiet period after the number of driver INF files changed: while it runs, added
// endpoints do not become pending (a driver installation adds and removes endpoints in
// bursts). A task of the platform's thread pool ends it after the duration. Pool threads
// outlive their tasks, so waiting for a task never waits for a thread to exit, which at
// library unload the loader lock would forbid.
class CQuietPeriod {
public:
    explicit CQuietPeriod(DWORD durationMs);
    // Ends a running period at once and waits for its task; at process exit, when the
    // task's thread is already gone, it neither waits nor frees the task.
    ~CQuietPeriod();
    CQuietPeriod(const CQuietPeriod&) = delete;
    CQuietPeriod& operator=(const CQuietPeriod&) = delete;

    bool Active() const { return m_active.load(); }
    // Waits for the task of an earlier period to end, sets the flag and hands the pool a
    // task that clears it after the duration; the caller does not wait for it. Throws
    // std::system_error, with the flag clear, when the task cannot be made.
    void Start();
    // Ends a running period now; its task ends soon after.
    void End();
    // Ends a running period and waits at most timeoutMs for its task to return; returns
    // whether no task runs any more.
    bool EndWithin(DWORD timeoutMs);

private:
    static void CALLBACK QuietPeriodTask(PTP_CALLBACK_INSTANCE instance, void* context, PTP_WORK work);
    void Wait();

    const DWORD m_durationMs;
    std::atomic<bool> m_active{false};
    PTP_WORK m_work = nullptr;  // made on the first Start; one task at a time
    // Set by the pool once no task runs; a manual-reset event made with the work object.
    Common::UniqueHandle m_idle;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;  // m_mutex
};

} // namespace Rerezud
