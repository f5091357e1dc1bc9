#pragma once

#include "common/uniqueresource.h"

#include <windows.h>

namespace Rerezud {

// One worker thread of the module, owned by its handle. A platform thread is used rather
// than std::thread so that an owner destroyed with its thread still running (a host that
// unloads the library without stopping the module) neither ends the process nor runs
// library code after the thread's body has returned.
class CWorkerThread {
public:
    CWorkerThread() = default;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts body(context). Returns 0, or 2 after reporting the failure under function.
    int Start(const char* function, LPTHREAD_START_ROUTINE body, void* context);
    bool Exists() const { return m_handle.IsValid(); }
    // Waits until the thread has ended and forgets it. Without a thread, returns at once.
    void Join();
    // As Join, but gives up after timeoutMs and forgets the thread all the same; returns
    // whether it ended. For destructors, which must not block without end (at unload the
    // loader lock can keep an exiting thread from finishing).
    bool JoinFor(DWORD timeoutMs);

private:
    Common::UniqueHandle m_handle;
};

} // namespace Rerezud
