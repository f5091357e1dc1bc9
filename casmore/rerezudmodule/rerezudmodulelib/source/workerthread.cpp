#include "casmore/rerezudmodule/rerezudmodulelib/source/workerthread.h"

#include "common/report.h"

#include <atomic>
#include <new>

namespace Rerezud {

namespace {

std::atomic<int> g_unfinished{0};

struct Task {
    LPTHREAD_START_ROUTINE body;
    void* context;
    HANDLE ended;
};

} // namespace

CWorkerThread::~CWorkerThread()
{
    if (m_work != nullptr)
        Forget(WaitForSingleObject(m_ended.Get(), 0) == WAIT_OBJECT_0);
}

int CWorkerThread::Start(const char* function, LPTHREAD_START_ROUTINE body, void* context)
{
    Common::UniqueHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ended)
        return Common::ReportSystemError(function, GetLastError(), "CreateEventW");
    Task* task = new (std::nothrow) Task{body, context, ended.Get()};
    if (task == nullptr)
        return Common::ReportSystemError(function, ERROR_NOT_ENOUGH_MEMORY, "CreateThreadpoolWork");
    PTP_WORK work = CreateThreadpoolWork(&CWorkerThread::Run, task, nullptr);
    if (work == nullptr) {
        const DWORD error = GetLastError();
        delete task;
        return Common::ReportSystemError(function, error, "CreateThreadpoolWork");
    }
    m_work = work;
    m_ended = std::move(ended);
    g_unfinished.fetch_add(1);
    SubmitThreadpoolWork(m_work);
    return 0;
}

void CALLBACK CWorkerThread::Run(PTP_CALLBACK_INSTANCE instance, void* context, PTP_WORK)
{
    Task task = *static_cast<Task*>(context);
    delete static_cast<Task*>(context);
    // The body waits for its stop request, so it may hold the pool thread a long time.
    CallbackMayRunLong(instance);
    SetEventWhenCallbackReturns(instance, task.ended);
    task.body(task.context);
    g_unfinished.fetch_sub(1);
}

int CWorkerThread::Unfinished()
{
    return g_unfinished.load();
}

void CWorkerThread::Join()
{
    if (m_work == nullptr)
        return;
    WaitForSingleObject(m_ended.Get(), INFINITE);
    Forget(true);
}

bool CWorkerThread::JoinFor(DWORD timeoutMs)
{
    if (m_work == nullptr)
        return true;
    const bool ended = WaitForSingleObject(m_ended.Get(), timeoutMs) == WAIT_OBJECT_0;
    Forget(ended);
    return ended;
}

void CWorkerThread::Forget(bool ended)
{
    // The pool frees the work object once a running body has returned.
    CloseThreadpoolWork(m_work);
    m_work = nullptr;
    // A body still running gets its event set by the pool when it returns: the handle is
    // left open so that the pool never sets whatever might reuse its value.
    if (ended)
        m_ended.Reset();
    else
        m_ended.Release();
}

} // namespace Rerezud
