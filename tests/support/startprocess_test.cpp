#include "tests/support/programfolder.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>

// A child that a test program leaves running ends with that program, however it ends.
TEST(StartProcess, ChildEndsWithTheProgramThatStartedIt)
{
    const Common::UniqueHandle starter = RzTest::StartBeside(L"childstarter.exe", L"start");
    ASSERT_TRUE(starter) << GetLastError();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(starter.Get(), RzTest::kHangMs));
    DWORD childId = 0;
    ASSERT_TRUE(GetExitCodeProcess(starter.Get(), &childId));
    ASSERT_NE(0u, childId) << "the child was not started";
    const Common::UniqueHandle child(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, childId));
    if (!child)
        return;  // already gone
    const bool ended = WaitForSingleObject(child.Get(), RzTest::kHangMs) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(child.Get(), 1);
    EXPECT_TRUE(ended) << "the child outlived the program that started it";
}
