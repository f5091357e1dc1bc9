#include "casmore/rerezudmodule/rerezudmodulelib/source/quietperiod.h"

#include "common/processshutdown.h"

#include <chrono>
#include <stdexcept>

namespace Rerezud {

namespace {

// Longest wait of a destroyed quiet period for its worker.
constexpr DWORD kDestroyWaitMs = 5000;

} // namespace

CQuietPeriod::CQuietPeriod(DWORD durationMs) : m_durationMs(durationMs)
{
}

CQuietPeriod::~CQuietPeriod()
{
    // A worker ended with its thread at process exit never returns: waiting for it would
    // hold the exit for good.
    if (!Common::IsProcessEnding())
        EndWithin(kDestroyWaitMs);
}

void CQuietPeriod::Start()
{
    std::lock_guard<std::mutex> workerLock(m_workerMutex);
    // The earlier worker has cleared the flag, or was ended (withdrawn if it had not
    // begun), so this wait is short.
    m_worker.Join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = false;
    }
    // Set here rather than by the worker: an endpoint added on another thread right after
    // the count changed must already find the period running.
    m_active = true;
    if (m_worker.Start("Rerezud::CQuietPeriod::Start", &CQuietPeriod::Run, this) != 0) {
        m_active = false;
        throw std::runtime_error("the quiet period could not be started");
    }
}

bool CQuietPeriod::EndWithin(DWORD timeoutMs)
{
    End();
    std::lock_guard<std::mutex> workerLock(m_workerMutex);
    return m_worker.JoinFor(timeoutMs);
}

void CQuietPeriod::End()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
    }
    m_wake.notify_all();
    m_active = false;
}

DWORD WINAPI CQuietPeriod::Run(void* period)
{
    static_cast<CQuietPeriod*>(period)->Wait();
    return 0;
}

void CQuietPeriod::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(m_durationMs), [this] { return m_ended; });
    m_active = false;
}

} // namespace Rerezud
