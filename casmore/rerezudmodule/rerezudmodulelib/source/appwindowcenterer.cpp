#include "casmore/rerezudmodule/rerezudmodulelib/source/appwindowcenterer.h"

#include "common/errorcodes.h"
#include "common/report.h"
#include "common/securityattributes.h"
#include "productinfo/productinfo.h"
#include "productinfo/productinfokeys.h"

#include <exception>

namespace Rerezud {

namespace {

constexpr const char* kStartFunction = "Rerezud::CAppWindowCenterer::Start";
constexpr const char* kRunFunction = "Rerezud::CAppWindowCenterer::Run";

constexpr const wchar_t* kRequestEventSuffix = L"_CENTER_UWP_APP";
constexpr const wchar_t* kFrameWindowClass = L"ApplicationFrameWindow";
constexpr const wchar_t* kFrameWindowTitle = L"Quellan";

// Longest wait for a thread that a destroyed centerer still had.
constexpr DWORD kDestroyJoinMs = 5000;

} // namespace

std::wstring CenterRequestEventName()
{
    const Torvane::ProductInfoResult productId =
        Torvane::GetProductInfoEntry(Torvane::kProductIdKey, Torvane::kDefaultProductId);
    return std::wstring(productId.value) + kRequestEventSuffix;
}

POINT CenteredPosition(const RECT& workArea, LONG width, LONG height)
{
    const LONG areaWidth = workArea.right - workArea.left;
    const LONG areaHeight = workArea.bottom - workArea.top;
    LONG x = (areaWidth - width) / 2;
    LONG y = (areaHeight - height) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x + width > areaWidth)
        x = areaWidth - width;
    if (y + height > areaHeight)
        y = areaHeight - height;
    return {workArea.left + x, workArea.top + y};
}

BOOL CenterWindow(HWND window)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    BOOL result = GetWindowPlacement(window, &placement);
    if (!result || placement.showCmd == SW_SHOWMAXIMIZED)
        return result;
    // A window that went away meanwhile fails one of these and is simply not moved.
    RECT rect = {};
    RECT workArea = {};
    if (!GetWindowRect(window, &rect) || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0))
        return FALSE;
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    const POINT position = CenteredPosition(workArea, width, height);
    // MoveWindow without repainting, except that the move is handed to the window's own
    // thread rather than waited for: the frame windows belong to another process, and a
    // hung one must not block this thread, and with it the module's stop, for good.
    return SetWindowPos(window, nullptr, position.x, position.y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_ASYNCWINDOWPOS);
}

CAppWindowCenterer::CAppWindowCenterer(DWORD pauseMs) : m_pauseMs(pauseMs) {}

CAppWindowCenterer::~CAppWindowCenterer()
{
    StopWithin(kDestroyJoinMs);
}

int CAppWindowCenterer::Start()
{
    if (m_thread.Exists())
        return 0;
    // Interactive users, administrators, local service and app packages may signal; a
    // descriptor that cannot be built leaves the platform's default security.
    Common::CSecurityAttributes security(8, 8, 8, 0, 8);
    const std::wstring name = CenterRequestEventName();
    // The events exist and the flag is set before the thread does, so that a Stop right
    // after this returns has an event to set and a flag the thread will not set again.
    m_requestEvent.Reset(CreateEventW(security.Get(), FALSE, FALSE, name.c_str()));
    if (!m_requestEvent)
        return Common::ReportSystemError(kStartFunction, GetLastError(), "CreateEventW");
    m_stopEvent.Reset(CreateEventW(security.Get(), FALSE, FALSE, nullptr));
    if (!m_stopEvent) {
        const int error = Common::ReportSystemError(kStartFunction, GetLastError(), "CreateEventW");
        m_requestEvent.Reset();
        return error;
    }
    m_running = true;
    if (const int error = m_thread.Start(kStartFunction, ThreadProc, this)) {
        m_running = false;
        m_requestEvent.Reset();
        m_stopEvent.Reset();
        return error;
    }
    return 0;
}

void CAppWindowCenterer::Stop()
{
    StopWithin(INFINITE);
}

bool CAppWindowCenterer::StopWithin(DWORD timeoutMs)
{
    if (!m_thread.Exists())
        return true;
    SignalStop();
    if (!m_thread.JoinFor(timeoutMs)) {
        (void)m_requestEvent.Release();
        (void)m_stopEvent.Release();
        return false;
    }
    m_requestEvent.Reset();
    m_stopEvent.Reset();
    return true;
}

void CAppWindowCenterer::SignalStop()
{
    m_running = false;
    SetEvent(m_stopEvent.Get());
}

DWORD WINAPI CAppWindowCenterer::ThreadProc(void* self)
{
    try {
        static_cast<CAppWindowCenterer*>(self)->Run();
    } catch (const std::exception& e) {
        Common::ReportError(kRunFunction, Common::StlException, L"%S", e.what());
    }
    return 0;
}

void CAppWindowCenterer::Run()
{
    const HANDLE events[2] = {m_requestEvent.Get(), m_stopEvent.Get()};
    while (m_running) {
        const DWORD result = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0) {
            CenterAppWindows();
        } else if (result != WAIT_OBJECT_0 + 1) {
            // A wait that fails would fail again at once: end the thread instead of spinning.
            Common::ReportSystemError(kRunFunction, GetLastError(), "WaitForMultipleObjects");
            return;
        }
    }
}

void CAppWindowCenterer::CenterAppWindows()
{
    HWND previous = nullptr;
    for (int handled = 0; handled < kMaxWindowsPerRequest; ++handled) {
        HWND window = FindWindowExW(nullptr, previous, kFrameWindowClass, kFrameWindowTitle);
        if (window == nullptr)
            return;
        CenterWindow(window);
        // The pause ends early on a stop, which abandons the rest of this request.
        if (WaitForSingleObject(m_stopEvent.Get(), m_pauseMs) != WAIT_TIMEOUT)
            return;
        CenterWindow(window);
        previous = window;
    }
}

} // namespace Rerezud
