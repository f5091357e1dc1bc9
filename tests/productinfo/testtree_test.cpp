// The test trees themselves: their removal when entries vanish under it, and which trees
// of other processes a new tree's cleaner takes.
#include "tests/productinfo/removetree.h"
#include "tests/productinfo/testtree.h"

#include "common/uniqueresource.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(RemoveTree, RemovalsOfOneTreeAtOnceAllEndAndLeaveNothing)
{
    RzTest::TestTree tree;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int folder = 0; folder < 20; ++folder) {
            for (int file = 0; file < 50; ++file)
                tree.Write(L"wide\\" + std::to_wstring(folder) + L"\\" + std::to_wstring(file), "x");
        }
        const std::wstring root = tree.Path(L"wide");
        constexpr int kRemovals = 4;
        std::atomic<int> removed{0};
        RzTest::EndsInTime("removals of one tree at once", [&] {
            std::vector<std::thread> removals;
            for (int i = 0; i < kRemovals; ++i)
                removals.emplace_back([&] { removed += RzTest::RemoveTree(root) ? 1 : 0; });
            for (std::thread& removal : removals)
                removal.join();
        });
        // A removal that finds a folder still open in another's walk leaves it to that one.
        EXPECT_LT(0, removed.load());
        EXPECT_FALSE(Exists(root));
        EXPECT_TRUE(RzTest::RemoveTree(root)) << "nothing there counts as removed";
    }
}

// A process of this program's own, held suspended until it is ended.
class OtherProcess {
public:
    OtherProcess()
    {
        wchar_t program[MAX_PATH];
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(program) + L"\" --gtest_list_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                            &startup, &info))
            return;
        m_process.Reset(info.hProcess);
        m_thread.Reset(info.hThread);
        m_id = info.dwProcessId;
        FILETIME created, exited, kernel, user;
        GetProcessTimes(info.hProcess, &created, &exited, &kernel, &user);
        m_start = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    }
    ~OtherProcess() { End(); }

    bool Started() const { return m_process.IsValid(); }
    DWORD Id() const { return m_id; }
    uint64_t Start() const { return m_start; }
    // Ends it; its handle stays open, so the ended process can still be looked at.
    void End()
    {
        if (m_process && TerminateProcess(m_process.Get(), 0))
            WaitForSingleObject(m_process.Get(), RzTest::kHangMs);
    }

private:
    Common::UniqueHandle m_process;
    Common::UniqueHandle m_thread;
    DWORD m_id = 0;
    uint64_t m_start = 0;
};

TEST(TestTree, TreeOfAnotherProcessGoesOnceThatProcessHasEndedAndNotBefore)
{
    OtherProcess other;
    ASSERT_TRUE(other.Started()) << GetLastError();
    wchar_t buffer[MAX_PATH];
    const std::wstring temp(buffer, GetTempPathW(MAX_PATH, buffer));
    const std::wstring running = temp + RzTest::TreeName(other.Id(), other.Start(), 0);
    // Of an ended process that had the same id: Wine gives ids again within a run.
    const std::wstring ended = temp + RzTest::TreeName(other.Id(), other.Start() - 1, 0);
    for (const std::wstring& root : {running, ended}) {
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr)) << GetLastError();
        ASSERT_TRUE(CreateDirectoryW((root + L"\\lib").c_str(), nullptr)) << GetLastError();
    }

    { RzTest::TestTree tree; }
    EXPECT_TRUE(Exists(running));
    EXPECT_FALSE(Exists(ended));

    other.End();
    { RzTest::TestTree tree; }
    EXPECT_FALSE(Exists(running));
    RzTest::RemoveTree(running);
    RzTest::RemoveTree(ended);
}

} // namespace
