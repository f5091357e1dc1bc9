#include "tests/daemon/failingallocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pair below is malloc and free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<int> g_countdown{-1};
} // namespace

namespace RzTest {

void FailAllocationAfter(int skip)
{
    g_countdown = skip;
}

int AllocationsBeforeFailure()
{
    return g_countdown.load();
}

} // namespace RzTest

void* operator new(size_t size)
{
    if (g_countdown.load() >= 0 && g_countdown.fetch_sub(1) == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
