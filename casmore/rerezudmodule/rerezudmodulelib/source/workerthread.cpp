#include "casmore/rerezudmodule/rerezudmodulelib/source/workerthread.h"

#include "common/report.h"

namespace Rerezud {

int CWorkerThread::Start(const char* function, LPTHREAD_START_ROUTINE body, void* context)
{
    HANDLE handle = CreateThread(nullptr, 0, body, context, 0, nullptr);
    if (handle == nullptr)
        return Common::ReportSystemError(function, GetLastError(), "CreateThread");
    m_handle.Reset(handle);
    return 0;
}

void CWorkerThread::Join()
{
    if (m_handle)
        WaitForSingleObject(m_handle.Get(), INFINITE);
    m_handle.Reset();
}

bool CWorkerThread::JoinFor(DWORD timeoutMs)
{
    bool ended = !m_handle || WaitForSingleObject(m_handle.Get(), timeoutMs) == WAIT_OBJECT_0;
    m_handle.Reset();
    return ended;
}

} // namespace Rerezud
