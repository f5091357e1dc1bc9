#pragma once

#include "common/uniqueresource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace RzTest {

// The bound of a wait that only a hang reaches: far beyond what a loaded machine takes,
// well inside the watchdog's limit. A wait with this bound synchronises on an event or a
// state; it never stands for "long enough".
inline constexpr DWORD kHangMs = 30000;

// Looks at a state until it holds, yielding in between, for up to boundMs. Whether it
// came to hold.
template <class Condition>
bool Eventually(Condition condition, DWORD boundMs = kHangMs)
{
    const ULONGLONG end = GetTickCount64() + boundMs;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(1);
    }
    return true;
}

// Runs work on a thread of its own and waits up to kHangMs for it. A work that hangs
// fails the test and ends the program at once, as the watchdog does: it still uses the
// caller's objects, which may not be destroyed under it.
inline void EndsInTime(const char* what, std::function<void()> work)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    Common::UniqueHandle thread(CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            (*static_cast<std::function<void()>*>(p))();
            return 0;
        },
        owned.get(), 0, nullptr));
    ASSERT_TRUE(thread) << GetLastError();
    if (WaitForSingleObject(thread.Get(), kHangMs) == WAIT_OBJECT_0)
        return;
    ADD_FAILURE() << what << " has not ended after " << kHangMs / 1000 << " s";
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

} // namespace RzTest
