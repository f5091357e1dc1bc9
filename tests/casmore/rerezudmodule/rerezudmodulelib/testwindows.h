#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace RzTest {

// Top-level (or child) windows owned by a thread of their own that pumps messages, so
// that moves made from other threads (which the platform hands to the owner) complete
// while the test blocks. Counts the moves asked of each window.
class TestWindows {
public:
    struct WindowSpec {
        const wchar_t* className;  // "ApplicationFrameWindow" or kOtherClass
        const wchar_t* title;
        RECT rect;                // left, top, right, bottom
        bool maximised = false;
        int parent = -1;          // index of an earlier window: a child of it
    };
    static constexpr const wchar_t* kFrameClass = L"ApplicationFrameWindow";
    static constexpr const wchar_t* kOtherClass = L"RzOtherWindowClass";

    // Registers both window classes for this process (again: harmless).
    static void RegisterClasses();

    explicit TestWindows(std::vector<WindowSpec> specs);
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    HWND Window(size_t i) const { return m_windows[i]; }
    RECT Rect(size_t i) const;
    // Moves asked of the window (WM_WINDOWPOSCHANGING) since it was created and shown.
    int Moves(size_t i) const { return m_moves[i].load(); }
    int TotalMoves() const;
    // Waits until window i has been asked for at least count moves.
    bool WaitForMoves(size_t i, int count, DWORD timeoutMs) const;
    bool WaitForTotalMoves(int count, DWORD timeoutMs) const;
    // Destroys window i on its thread.
    void Destroy(size_t i);
    // Returns once the thread has handled everything sent to it so far, moves included.
    void Sync() const;

private:
    void Pump(std::vector<WindowSpec> specs);
    void RunOnThread(UINT message, LPARAM lParam) const;

    std::vector<HWND> m_windows;
    std::unique_ptr<std::atomic<int>[]> m_moves;
    std::atomic<DWORD> m_threadId{0};
    HANDLE m_ready;
    std::thread m_thread;
};

// Sets the primary screen's work area for its lifetime and restores the previous one.
class WorkAreaOverride {
public:
    explicit WorkAreaOverride(RECT area);
    ~WorkAreaOverride();
    WorkAreaOverride(const WorkAreaOverride&) = delete;
    WorkAreaOverride& operator=(const WorkAreaOverride&) = delete;
    bool Applied() const { return m_applied; }

private:
    RECT m_previous{};
    bool m_applied = false;
};

} // namespace RzTest
