#include "common/debugoutput.h"

#include "common/globallock.h"

#include <windows.h>

#include <cstdio>

namespace Common {
namespace {
constexpr size_t kDebugBufferSize = 2048;
char g_debugA[kDebugBufferSize];
wchar_t g_debugW[kDebugBufferSize];
} // namespace

void DebugOutputA(const char* text)
{
    CGlobalLock lock;
    _snprintf(g_debugA, kDebugBufferSize, "%s\n", text ? text : "");
    g_debugA[kDebugBufferSize - 1] = '\0';
    OutputDebugStringA(g_debugA);
}

void DebugOutputW(const wchar_t* text)
{
    CGlobalLock lock;
    _snwprintf(g_debugW, kDebugBufferSize, L"%s\n", text ? text : L"");
    g_debugW[kDebugBufferSize - 1] = L'\0';
    OutputDebugStringW(g_debugW);
}

bool IsDebuggerAttached()
{
    static const bool attached = IsDebuggerPresent() != FALSE;
    return attached;
}

} // namespace Common
