// The quiet period ended at unload: the host holds the loader lock, so a pool thread made
// for the period's task cannot begin it, and waiting for the task would last the whole
// unload.
#include "casmore/rerezudmodule/rerezudmodulelib/source/quietperiod.h"

#include <gtest/gtest.h>

#include <windows.h>

extern "C" LONG NTAPI LdrLockLoaderLock(ULONG flags, ULONG* state, ULONG_PTR* cookie);
extern "C" LONG NTAPI LdrUnlockLoaderLock(ULONG flags, ULONG_PTR cookie);

namespace {

constexpr DWORD kHangMs = 5000;

// Holds the loader lock, as FreeLibrary does while a library unloads.
class LoaderLock {
public:
    LoaderLock() { LdrLockLoaderLock(0, nullptr, &m_cookie); }
    ~LoaderLock() { LdrUnlockLoaderLock(0, m_cookie); }
    LoaderLock(const LoaderLock&) = delete;
    LoaderLock& operator=(const LoaderLock&) = delete;

private:
    ULONG_PTR m_cookie = 0;
};

} // namespace

TEST(QuietPeriod, EndingWithdrawsATaskThatHasNotBegun)
{
    Rerezud::CQuietPeriod period(60000);
    bool startedActive = false;
    bool ended = false;
    {
        // No pool thread of this process exists yet: the one made for the task waits for
        // the lock before it runs anything.
        LoaderLock held;
        period.Start();
        startedActive = period.Active();
        ended = period.EndWithin(kHangMs);
    }
    EXPECT_TRUE(startedActive);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(period.Active());

    // A withdrawn period does not keep the next one from running.
    period.Start();
    EXPECT_TRUE(period.Active());
    EXPECT_TRUE(period.EndWithin(kHangMs));
    EXPECT_FALSE(period.Active());
}
