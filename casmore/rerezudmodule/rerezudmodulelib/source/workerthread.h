#pragma once

#include "common/uniqueresource.h"

#include <windows.h>

namespace Rerezud {

// One long-running worker of the module, run as a task of the platform's thread pool.
// The pool signals the task's end only after the body has returned into the pool's own
// code, and pool threads outlive their tasks: so waiting for the end never waits for a
// thread to exit (which the loader lock forbids at library unload), and once the wait
// has succeeded no library code runs on the worker's behalf any more.
class CWorkerThread {
public:
    CWorkerThread() = default;
    // Forgets a task still running (see JoinFor).
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts body(context). Returns 0, or 2 after reporting the failure under function.
    int Start(const char* function, LPTHREAD_START_ROUTINE body, void* context);
    bool Exists() const { return m_work != nullptr; }
    // Waits until the body has returned and forgets the task. Without one, returns at once.
    void Join();
    // As Join, but gives up after timeoutMs and forgets the task all the same; returns
    // whether it ended. A task given up on keeps running: what its body uses must outlive
    // it.
    bool JoinFor(DWORD timeoutMs);

    // Workers of the process started and whose body has not returned yet (diagnostics and
    // tests: a joined worker is no longer counted).
    static int Unfinished();

private:
    static void CALLBACK Run(PTP_CALLBACK_INSTANCE instance, void* task, PTP_WORK work);
    void Forget(bool ended);

    PTP_WORK m_work = nullptr;
    Common::UniqueHandle m_ended;  // set by the pool when the body has returned
};

} // namespace Rerezud
