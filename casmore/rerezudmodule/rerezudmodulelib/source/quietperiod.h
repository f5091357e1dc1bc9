#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/workerthread.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Rerezud {

// The quiet period after the number of driver INF files changed: while it runs, added
// endpoints do not become pending (a driver installation adds and removes endpoints in
// bursts). A worker ends it after the duration; a period ended before its worker began is
// withdrawn with it, so ending one never waits for a pool thread that the loader lock
// holds back at unload.
class CQuietPeriod {
public:
    explicit CQuietPeriod(DWORD durationMs);
    // Ends a running period at once and waits a while for its worker; at process exit,
    // when the worker's thread is already gone, it does not wait.
    ~CQuietPeriod();
    CQuietPeriod(const CQuietPeriod&) = delete;
    CQuietPeriod& operator=(const CQuietPeriod&) = delete;

    bool Active() const { return m_active.load(); }
    // Waits for the worker of an earlier period to end, sets the flag and starts a worker
    // that clears it after the duration; the caller does not wait for it. Throws, with the
    // flag clear, when the worker cannot be started (the failure is reported first).
    void Start();
    // Ends a running period now; its worker ends soon after.
    void End();
    // Ends a running period and waits at most timeoutMs for its worker to return; returns
    // whether no worker runs any more.
    bool EndWithin(DWORD timeoutMs);

private:
    static DWORD WINAPI Run(void* period);
    void Wait();

    const DWORD m_durationMs;
    std::atomic<bool> m_active{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;  // m_mutex
    std::mutex m_workerMutex;  // one worker at a time, started and joined under it
    CWorkerThread m_worker;
};

} // namespace Rerezud
