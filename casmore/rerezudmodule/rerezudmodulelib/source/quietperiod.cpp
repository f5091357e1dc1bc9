#include "casmore/rerezudmodule/rerezudmodulelib/source/quietperiod.h"

#include "common/processshutdown.h"

#include <chrono>
#include <system_error>

namespace Rerezud {

CQuietPeriod::CQuietPeriod(DWORD durationMs) : m_durationMs(durationMs)
{
}

CQuietPeriod::~CQuietPeriod()
{
    // A task ended with its thread at process exit never finishes: waiting for it would
    // hold the exit for good.
    if (m_work == nullptr || Common::IsProcessEnding())
        return;
    End();
    WaitForThreadpoolWorkCallbacks(m_work, FALSE);
    CloseThreadpoolWork(m_work);
}

void CQuietPeriod::Start()
{
    if (m_work == nullptr) {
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
    SubmitThreadpoolWork(m_work);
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

void CALLBACK CQuietPeriod::QuietPeriodTask(PTP_CALLBACK_INSTANCE, void* context, PTP_WORK)
{
    static_cast<CQuietPeriod*>(context)->Wait();
}

void CQuietPeriod::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(m_durationMs), [this] { return m_ended; });
    m_active = false;
}

} // namespace Rerezud
