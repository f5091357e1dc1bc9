#include "casmore/rerezudmodule/rerezudmodulelib/source/listretry.h"

#include <windows.h>

CRetryWait::CRetryWait(const ListRetry& retry, uint32_t waitMs, uint32_t pauseMs)
    : m_retry(retry), m_pauseMs(pauseMs), m_end(Now() + waitMs)
{
}

bool CRetryWait::Over() const
{
    return Now() >= m_end;
}

void CRetryWait::Pause() const
{
    if (m_retry.sleep)
        m_retry.sleep(m_pauseMs);
    else
        Sleep(m_pauseMs);
}

uint64_t CRetryWait::Now() const
{
    return m_retry.clock ? m_retry.clock() : GetTickCount64();
}
