#include "common/failurereporting.h"

#include "common/debugoutput.h"
#include "common/format.h"
#include "common/globallock.h"
#include "common/report.h"

namespace Common {
namespace {

constexpr size_t kLineSize = 512;

IFailureListener* g_listener = nullptr;  // guarded by the global lock
wchar_t g_line[kLineSize];               // guarded by the global lock

} // namespace

IFailureListener* SetFailureListener(IFailureListener* listener)
{
    CGlobalLock lock;
    IFailureListener* previous = g_listener;
    g_listener = listener;
    return previous;
}

void ReportFailure(FailureKind kind, HRESULT hr, const char* file, unsigned line, const char* function) noexcept
{
    const DWORD lastError = ::GetLastError();
    const FailureInfo info{kind, hr, file != nullptr ? file : "", line, function != nullptr ? function : "",
                           ::GetCurrentThreadId()};
    // The text is taken before the lock: HResultText keeps it per thread.
    const wchar_t* text = HResultText(hr);
    CGlobalLock lock;
    FormatBounded(g_line, kLineSize, L"%S(%u): %S tid(%x) %08X %s [%S]", info.file, info.line,
                  kind == FailureKind::Logged ? "LogHr" : "ReturnHr", static_cast<unsigned>(info.threadId),
                  static_cast<unsigned>(hr), text, info.function);
    DebugOutputW(g_line);
    if (g_listener != nullptr)
        g_listener->OnFailure(info);
    // Reporting must not disturb the caller's view of the last error.
    ::SetLastError(lastError);
}

} // namespace Common
