#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/workerthread.h"
#include "common/uniqueresource.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace Rerezud {

// Centres the companion app's frame windows whenever the app signals the named request
// event (the product id followed by "_CENTER_UWP_APP"). The module's Start hook calls
// Start and its Stop hook Stop, both on the host's thread; the centring runs on a thread
// of its own.
class CAppWindowCenterer {
public:
    static constexpr DWORD kDefaultPauseMs = 100;
    static constexpr int kMaxWindowsPerRequest = 1000;

    // pauseMs: the pause between the two centrings of each window (tests shorten or
    // lengthen it).
    explicit CAppWindowCenterer(DWORD pauseMs = kDefaultPauseMs);
    // Stops a thread still running (the owner is expected to have called Stop), waiting
    // a bounded time for it.
    ~CAppWindowCenterer();
    CAppWindowCenterer(const CAppWindowCenterer&) = delete;
    CAppWindowCenterer& operator=(const CAppWindowCenterer&) = delete;

    // Unless a thread exists: creates the request and stop events, sets the running flag
    // and starts the thread, so that a Stop at any moment afterwards ends it. Returns 0,
    // or the reported error with no thread started.
    int Start();
    // Clears the running flag, sets the stop event, waits for the thread to end (a
    // centring in progress is abandoned at its next pause) and forgets the thread and its
    // events. Harmless without a thread.
    void Stop();
    // As Stop, but waits at most timeoutMs; returns whether the thread has ended. A thread
    // still running keeps its events.
    bool StopWithin(DWORD timeoutMs);

    bool HasThread() const { return m_thread.Exists(); }

private:
    static DWORD WINAPI ThreadProc(void* self);
    // The thread's body: centres the app's windows on each request until stopped.
    void Run();
    void CenterAppWindows();
    void SignalStop();

    Common::UniqueHandle m_requestEvent;
    Common::UniqueHandle m_stopEvent;
    std::atomic<bool> m_running{false};
    CWorkerThread m_thread;
    const DWORD m_pauseMs;
};

// The name of the request event: the product id (from the product information, by
// default "Torvane.Quellan") followed by "_CENTER_UWP_APP".
std::wstring CenterRequestEventName();

// Moves the window, size unchanged, to the centre of the primary screen's work area,
// without repainting. A window of another thread is moved by that thread, without
// waiting for it. A maximised window is not moved. Returns the result of the move (for
// another thread's window: of handing it over), FALSE when the window's placement,
// rectangle or the work area cannot be read, or TRUE for a maximised window.
BOOL CenterWindow(HWND window);

// Where CenterWindow puts the top-left corner of a window of the given size: centred in
// the work area, rounding toward zero, never left of or above it, except that a window
// larger than the work area is aligned with its far edge.
POINT CenteredPosition(const RECT& workArea, LONG width, LONG height);

} // namespace Rerezud
