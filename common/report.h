#pragma once

#include "common/errorcodes.h"

#include <cstdint>

namespace Common {

// Reports a failure once, where it is found, and returns the code it was given.
// function: the reporting function's qualified name (narrow). format: wide, "%s" wide
// and "%S" narrow, or null. Writes "Error %d in function %S: %s" (message cut at 255
// characters) or, without a format, "Error %d (%s) in function %S"; code 2 without a
// format becomes a report of the thread's last system error. The line (at most 511
// characters, trailing line ends removed) goes to the debugger output when no debugger
// is attached, and to LogW at level 1. Never fails, never allocates, any thread.
int ReportError(const char* function, int code, const wchar_t* format, ...);

// Reports a failed system call ("%S raised error %d: %s", or "System error %d: %s" when
// operation is null) and returns 2.
int ReportSystemError(const char* function, uint32_t error, const char* operation);

uint32_t GetLastSystemError();

// The system's message for an error code, in a shared buffer; callers hold the global
// lock from the call until they have used the text.
const wchar_t* SystemErrorText(uint32_t error);

// The system's text of an HRESULT, at most 127 characters. The buffer belongs to the
// calling thread and stays valid until that thread's next call.
const wchar_t* HResultText(int32_t hr);

} // namespace Common
