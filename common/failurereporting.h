#pragma once

#include <windows.h>

namespace Common {

// Failure reporting for COM-facing code, in the manner of WIL's result macros: a failed
// HRESULT is reported with the source file and line of the failing call, either as a
// logged failure (the caller goes on) or as a returned one (the caller passes it up).
// These reports do not go through ReportError: they carry an HRESULT, not an error code.

enum class FailureKind {
    Logged,    // "LogHr": the operation goes on and gives its value
    Returned,  // "ReturnHr": the operation stops and passes the HRESULT up
};

struct FailureInfo {
    FailureKind kind;
    HRESULT hr;
    const char* file;      // source file name, without its folders
    unsigned line;         // line of the failing call
    const char* function;  // unqualified name of the reporting function
    DWORD threadId;
};

// Receives every report, on the reporting thread, under the global lock: it must take
// no other lock and must not report.
class IFailureListener {
public:
    virtual void OnFailure(const FailureInfo& info) = 0;

protected:
    ~IFailureListener() = default;
};

// Installs the process-wide listener (null for none) and returns the previous one.
IFailureListener* SetFailureListener(IFailureListener* listener);

// Writes one line to the debugger output,
//   "<file>(<line>): LogHr tid(<thread id hex>) <hr as 8 hex digits> <system text> [<function>]"
// ("ReturnHr" for a returned failure), then passes the report to the listener.
// Never fails, never throws, safe from any thread.
void ReportFailure(FailureKind kind, HRESULT hr, const char* file, unsigned line, const char* function) noexcept;

// Reports hr when it is a failure; returns it unchanged.
inline HRESULT ReportIfFailed(FailureKind kind, HRESULT hr, const char* file, unsigned line,
                              const char* function) noexcept
{
    if (FAILED(hr))
        ReportFailure(kind, hr, file, line, function);
    return hr;
}

} // namespace Common

// Evaluate to the HRESULT of the expression, reporting it when it failed. Neither hides a
// return: the caller decides what a failure means.
#define RZ_LOG_IF_FAILED(expr) \
    ::Common::ReportIfFailed(::Common::FailureKind::Logged, (expr), __FILE_NAME__, __LINE__, __func__)
#define RZ_RETURNED_IF_FAILED(expr) \
    ::Common::ReportIfFailed(::Common::FailureKind::Returned, (expr), __FILE_NAME__, __LINE__, __func__)
