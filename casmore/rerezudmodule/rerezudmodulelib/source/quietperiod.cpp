#include "casmore/rerezudmodule/rerezudmodulelib/source/quietperiod.h"

#include "common/processshutdown.h"

#include <chrono>
#include <system_error>

namespace Rerezud {

namespace {

// Longest wait of a destroyed quiet period for its task.
constexpr DWORD kDestroyWaitMs = 5000;

} // namespace

CQuietPeriod::CQuietPeriod(DWORD durationMs) : m_durationMs(durationMs)
{
}

CQuietPeriod::~CQuietPeriod()
{
    // A task ended with its thread at process exit never finishes: waiting for it would
    // hold the exit for good.
    if (m_work == nullptr || Common::IsProcessEnding())
        return;
    // A task that does not end in time (its pool thread blocked by the loader lock at
    // unload) is left to the pool, which frees the work when the task returns.
    if (EndWithin(kDestroyWaitMs))
        CloseThreadpoolWork(m_work);
    else
        (void)m_idle.Release();
}

void CQuietPeriod::Start()
{
    if (m_work == nullptr) {
        m_idle.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        if (!m_idle)
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateEventW");
        m_work = CreateThreadpoolWork(&CQuietPeriod::QuietPeriodTask, this, nullptr);
        if (m_work == nullptr)
            throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                    "CreateThreadpoolWork");
    }
    // The earlier task has cleared the flag (or was ended), so this wait is short.
    WaitForThreadpoolWorkCallbacks(m_work, FALSE);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = false;
    }
    // Set here rather than by the task: an endpoint added on another thread right after
    // the count changed must already find the period running.
    m_active = true;
    ResetEvent(m_idle.Get());
    SubmitThreadpoolWork(m_work);
}

bool CQuietPeriod::EndWithin(DWORD timeoutMs)
{
    End();
    return m_work == nullptr || WaitForSingleObject(m_idle.Get(), timeoutMs) == WAIT_OBJECT_0;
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

void CALLBACK CQuietPeriod::QuietPeriodTask(PTP_CALLBACK_INSTANCE instance, void* context, PTP_WORK)
{
    auto* period = static_cast<CQuietPeriod*>(context);
    SetEventWhenCallbackReturns(instance, period->m_idle.Get());
    period->Wait();
}

void CQuietPeriod::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(m_durationMs), [this] { return m_ended; });
    m_active = false;
}

} // namespace Rerezud
