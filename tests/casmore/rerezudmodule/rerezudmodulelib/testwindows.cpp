/*
 * Runs a set of test windows on a thread that owns and pumps them, and counts the position changes
 * asked of each. The constructor starts Pump and blocks on m_ready until the windows are shown,
 * the counters are zero and the thread id is stored. After that, other threads read the atomic
 * counters directly and reach the owner through messages that RunOnThread posts. The destructor
 * posts WM_QUIT, which ends the loop, and joins the thread. WorkAreaOverride stands apart and
 * keeps the previous work area to put back.
 */
#include "tests/casmore/rerezudmodule/rerezudmodulelib/testwindows.h"

#include "tests/support/waits.h"

namespace RzTest {

namespace {

// Posted to the thread, not to a window: wParam carries the event to signal when done, lParam the
// window to destroy.
constexpr UINT kDestroyMessage = WM_APP + 1;
constexpr UINT kSyncMessage = WM_APP + 2;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_WINDOWPOSCHANGING) {
        // Null for a window of these classes created without a counter as its creation parameter;
        // such a window goes uncounted.
        if (auto* moves = reinterpret_cast<std::atomic<int>*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            ++*moves;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClassOnce(const wchar_t* name)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);  // a second registration fails harmlessly
}

} // namespace

void TestWindows::RegisterClasses()
{
    RegisterClassOnce(kFrameClass);
    RegisterClassOnce(kOtherClass);
}

TestWindows::TestWindows(std::vector<WindowSpec> specs)
    : m_windows(specs.size()), m_moves(new std::atomic<int>[specs.size()]),
      m_ready(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    for (size_t i = 0; i < specs.size(); ++i)
        m_moves[i] = 0;
    // Started last, because Pump uses the counters, the event and the already sized m_windows.
    m_thread = std::thread([this, specs = std::move(specs)]() mutable { Pump(std::move(specs)); });
    WaitForSingleObject(m_ready, INFINITE);
}

TestWindows::~TestWindows()
{
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    m_thread.join();
    CloseHandle(m_ready);
}

void TestWindows::Pump(std::vector<WindowSpec> specs)
{
    RegisterClasses();
    for (size_t i = 0; i < specs.size(); ++i) {
        const WindowSpec& s = specs[i];
        HWND parent = s.parent >= 0 ? m_windows[s.parent] : nullptr;
        const DWORD style = s.parent >= 0 ? WS_CHILD : (s.maximised ? WS_OVERLAPPEDWINDOW : WS_POPUP);
        // The edges become a size: left 100 and right 400 give a width of 300. The counter's
        // address reaches CountingProc through lpCreateParams.
        m_windows[i] = CreateWindowExW(0, s.className, s.title, style, s.rect.left, s.rect.top,
                                       s.rect.right - s.rect.left, s.rect.bottom - s.rect.top, parent, nullptr,
                                       GetModuleHandleW(nullptr), &m_moves[i]);
        ShowWindow(m_windows[i], s.maximised ? SW_MAXIMIZE : SW_SHOWNOACTIVATE);
    }
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists now
    // Creating and showing the windows has already raised the counters, so the setup is wiped
    // before the constructor returns.
    for (size_t i = 0; i < specs.size(); ++i)
        m_moves[i] = 0;
    m_threadId = GetCurrentThreadId();
    SetEvent(m_ready);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Thread messages have no window procedure to go to, so they are handled here instead of
        // being dispatched.
        if (message.hwnd == nullptr && (message.message == kDestroyMessage || message.message == kSyncMessage)) {
            if (message.message == kDestroyMessage)
                DestroyWindow(reinterpret_cast<HWND>(message.lParam));
            // Signalled after DestroyWindow, so the window is gone when Destroy returns.
            SetEvent(reinterpret_cast<HANDLE>(message.wParam));
            continue;
        }
        DispatchMessageW(&message);
    }
    // Windows already destroyed, by Destroy or along with their parent, are skipped.
    for (HWND window : m_windows)
        if (IsWindow(window))
            DestroyWindow(window);
}

RECT TestWindows::Rect(size_t i) const
{
    RECT rect = {};
    GetWindowRect(m_windows[i], &rect);
    return rect;
}

int TestWindows::TotalMoves() const
{
    int total = 0;
    for (size_t i = 0; i < m_windows.size(); ++i)
        total += m_moves[i];
    return total;
}

bool TestWindows::WaitForMoves(size_t i, int count, DWORD timeoutMs) const
{
    return Eventually([&] { return m_moves[i] >= count; }, timeoutMs);
}

bool TestWindows::WaitForTotalMoves(int count, DWORD timeoutMs) const
{
    return Eventually([&] { return TotalMoves() >= count; }, timeoutMs);
}

void TestWindows::RunOnThread(UINT message, LPARAM lParam) const
{
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // GetMessageW delivers messages sent by other threads before it returns a posted one, so
    // earlier moves are counted before done is signalled.
    PostThreadMessageW(m_threadId, message, reinterpret_cast<WPARAM>(done), lParam);
    WaitForSingleObject(done, INFINITE);
    CloseHandle(done);
}

void TestWindows::Destroy(size_t i)
{
    RunOnThread(kDestroyMessage, reinterpret_cast<LPARAM>(m_windows[i]));
}

void TestWindows::Sync() const
{
    RunOnThread(kSyncMessage, 0);
}

WorkAreaOverride::WorkAreaOverride(RECT area)
{
    // Without a previous area to restore, nothing is changed and m_applied stays false.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_previous, 0))
        m_applied = SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0) != FALSE;
}

WorkAreaOverride::~WorkAreaOverride()
{
    if (m_applied)
        SystemParametersInfoW(SPI_SETWORKAREA, 0, &m_previous, 0);
}

} // namespace RzTest
