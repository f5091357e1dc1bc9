#include "tests/support/debugcapture.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

namespace RzTest {
namespace {

constexpr DWORD kPrintNarrow = 0x40010006;  // DBG_PRINTEXCEPTION_C
constexpr DWORD kPrintWide = 0x4001000A;    // DBG_PRINTEXCEPTION_WIDE_C

std::mutex g_mutex;
std::vector<std::wstring> g_texts;
int g_active = 0;
PVOID g_handler = nullptr;

LONG CALLBACK OnException(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if ((r->ExceptionCode != kPrintNarrow && r->ExceptionCode != kPrintWide) || r->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    std::wstring text;
    if (r->ExceptionCode == kPrintWide) {
        text = reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]);
    } else {
        const char* narrow = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
        int n = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
        if (n > 0) {
            text.resize(static_cast<size_t>(n));
            MultiByteToWideChar(CP_ACP, 0, narrow, -1, text.data(), n);
            text.resize(static_cast<size_t>(n - 1));
        }
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_texts.push_back(std::move(text));
    }
    // Handled: the platform raises nothing more for this text.
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

DebugOutputCapture::DebugOutputCapture()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_active++ == 0) {
        g_texts.clear();
        g_handler = AddVectoredExceptionHandler(1, OnException);
    }
}

DebugOutputCapture::~DebugOutputCapture()
{
    PVOID handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (--g_active == 0) {
            handler = g_handler;
            g_handler = nullptr;
        }
    }
    if (handler != nullptr)
        RemoveVectoredExceptionHandler(handler);
}

std::vector<std::wstring> DebugOutputCapture::Texts() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_texts;
}

void DebugOutputCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_texts.clear();
}

size_t DebugOutputCapture::Count(const std::wstring& text) const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return static_cast<size_t>(std::count(g_texts.begin(), g_texts.end(), text));
}

} // namespace RzTest
