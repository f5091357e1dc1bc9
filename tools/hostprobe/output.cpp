#include "tools/hostprobe/output.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace HostProbe {
namespace {

constexpr DWORD kPrintNarrow = 0x40010006;  // DBG_PRINTEXCEPTION_C
constexpr DWORD kPrintWide = 0x4001000A;    // DBG_PRINTEXCEPTION_WIDE_C

// Keeps the host's lines and the echoed ones whole and in one order.
std::mutex g_output;

void EchoLines(const std::string& text)
{
    for (const std::string& line : SplitLines(text))
        std::printf("  debug| %s\n", line.c_str());
    std::fflush(stdout);
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if ((r->ExceptionCode != kPrintNarrow && r->ExceptionCode != kPrintWide) || r->NumberParameters < 2 ||
        r->ExceptionInformation[1] == 0)
        return EXCEPTION_CONTINUE_SEARCH;
    // Windows raises the wide exception first and the narrow one only when the wide one
    // was not handled; Wine raises only the narrow one, with the text in the ANSI page.
    std::string text;
    if (r->ExceptionCode == kPrintWide) {
        text = Utf8(reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]));
    } else {
        const char* narrow = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
        const int n = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
        std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
        if (n > 0)
            MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide.data(), n);
        text = Utf8(wide.c_str());
    }
    {
        std::lock_guard<std::mutex> lock(g_output);
        EchoLines(text);
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string Utf8(const wchar_t* text)
{
    const int n = text != nullptr ? WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr) : 0;
    if (n <= 1)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

void Say(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(g_output);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

void EchoDebuggerOutput()
{
    static PVOID handler = AddVectoredExceptionHandler(1, OnException);
    (void)handler;
}

} // namespace HostProbe
