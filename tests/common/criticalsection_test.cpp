#include "common/criticalsection.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

bool TryLockFromAnotherThread(Common::CCriticalSection& section)
{
    bool entered = false;
    std::thread([&] {
        entered = section.TryLock();
        if (entered)
            section.Unlock();
    }).join();
    return entered;
}

TEST(CCriticalSection, IsRecursiveForItsOwnerAndExcludesOtherThreads)
{
    Common::CCriticalSection section;
    section.Lock();
    EXPECT_TRUE(section.TryLock());  // the owner enters again
    section.Unlock();
    EXPECT_FALSE(TryLockFromAnotherThread(section));  // still held once
    section.Unlock();
    EXPECT_TRUE(TryLockFromAnotherThread(section));
}

} // namespace
