// Reporting and logging format into fixed buffers: no heap allocation.
#include "common/log.h"
#include "common/report.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pair below is malloc and free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

void* operator new(size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

TEST(Allocation, ReportsAndLogsAllocateNothing)
{
    // Warm up the first-use objects (lock, configuration, debugger answer, thread buffer).
    Common::ReportError("Warm::Up", 1, nullptr);
    Common::HResultText(E_FAIL);

    g_allocations = 0;
    g_counting = true;
    SetLastError(5);
    Common::ReportError("Alloc::Test", 2, nullptr);
    Common::ReportError("Alloc::Test", 7, L"%s %S %d", L"wide", "narrow", 3);
    Common::ReportSystemError("Alloc::Test", 2, "CreateFileW");
    Common::ReportError("Alloc::Test", 2, L"%S returned 0x%08X (%s)", "CoCreateInstance", 0x80004005u,
                        Common::HResultText(E_FAIL));
    Common::LogW(2, "Torvane", L"log %s", L"wide");
    Common::LogA(2, "Torvane", "log %s", "narrow");
    Common::LogW(4, "Torvane", L"dropped");
    g_counting = false;
    EXPECT_EQ(0, g_allocations.load());
}
