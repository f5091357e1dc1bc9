#include "common/report.h"

#include "common/debugoutput.h"
#include "common/format.h"
#include "common/globallock.h"
#include "common/log.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>

namespace Common {
namespace {

constexpr size_t kMessageSize = 256;
constexpr size_t kLineSize = 512;
constexpr size_t kSystemTextSize = 2048;
constexpr size_t kHResultTextSize = 128;
constexpr DWORD kUserDefaultLanguage = 0x0400;

wchar_t g_message[kMessageSize];
wchar_t g_line[kLineSize];
wchar_t g_systemText[kSystemTextSize];

void TrimLineEnds(wchar_t* line)
{
    size_t len = std::wcslen(line);
    while (len > 1 && (line[len - 1] == L'\r' || line[len - 1] == L'\n'))
        line[--len] = L'\0';
}

} // namespace

int ReportError(const char* function, int code, const wchar_t* format, ...)
{
    const DWORD lastError = ::GetLastError();
    CGlobalLock lock;
    if (function == nullptr)
        function = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        FormatBoundedV(g_message, kMessageSize, format, args);
        va_end(args);
        FormatBounded(g_line, kLineSize, L"Error %d in function %S: %s", code, function, g_message);
    } else if (code == SystemError) {
        CGlobalLock again;
        return ReportError(function, SystemError, L"System error %d: %s", static_cast<int>(lastError),
                           SystemErrorText(lastError));
    } else {
        FormatBounded(g_line, kLineSize, L"Error %d (%s) in function %S", code, ErrorCodeText(code), function);
    }
    TrimLineEnds(g_line);
    if (!IsDebuggerAttached()) {
        CGlobalLock output;
        DebugOutputW(g_line);
    }
    LogW(1, "Torvane", L"%s", g_line);
    return code;
}

int ReportSystemError(const char* function, uint32_t error, const char* operation)
{
    CGlobalLock lock;
    const wchar_t* text = SystemErrorText(error);
    if (operation != nullptr)
        return ReportError(function, SystemError, L"%S raised error %d: %s", operation, static_cast<int>(error), text);
    return ReportError(function, SystemError, L"System error %d: %s", static_cast<int>(error), text);
}

uint32_t GetLastSystemError()
{
    return ::GetLastError();
}

const wchar_t* SystemErrorText(uint32_t error)
{
    CGlobalLock lock;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             kUserDefaultLanguage, g_systemText, kSystemTextSize, nullptr);
    if (n == 0)
        FormatBounded(g_systemText, kSystemTextSize, L"%s", L"Unknown system error");
    g_systemText[kSystemTextSize - 1] = L'\0';
    return g_systemText;
}

const wchar_t* HResultText(int32_t hr)
{
    thread_local wchar_t buffer[kHResultTextSize];
    wchar_t* block = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(hr), kUserDefaultLanguage,
                             reinterpret_cast<wchar_t*>(&block), 0, nullptr);
    if (block != nullptr && n > 1 && block[n - 1] == L'\n') {
        block[--n] = L'\0';
        if (n > 0 && block[n - 1] == L'\r')
            block[--n] = L'\0';
    }
    if (block == nullptr || n == 0) {
        if (block != nullptr)
            LocalFree(block);
        block = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, 32 * sizeof(wchar_t)));
        if (block != nullptr) {
            const uint32_t value = static_cast<uint32_t>(hr);
            if (value >= 0x80040201u && value <= 0x8004FFFFu)
                FormatBounded(block, 32, L"IDispatch error #%d", static_cast<int>(value - 0x80040200u));
            else
                FormatBounded(block, 32, L"Unknown error 0x%0lX", static_cast<unsigned long>(value));
        }
    }
    const wchar_t* text = block != nullptr ? block : L"unknown error";
    size_t i = 0;
    for (; i < kHResultTextSize - 1 && text[i] != L'\0'; ++i)
        buffer[i] = text[i];
    buffer[i] = L'\0';
    if (block != nullptr)
        LocalFree(block);
    return buffer;
}

} // namespace Common
