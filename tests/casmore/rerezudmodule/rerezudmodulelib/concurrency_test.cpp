#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "common/uniqueresource.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

class StoreConcurrencyTest : public testing::Test {
protected:
    void SetUp() override { GetDataFolder(store.Folder()); }
    std::wstring Path(const wchar_t* file) const { return guard.Folder() + file; }

    RzTest::DataFolderGuard guard;
    CTextFileStore store;
};

std::wstring Key(int thread, int item)
{
    return L"T" + std::to_wstring(thread) + L"K" + std::to_wstring(item);
}

// The list file's lines, counted by line.
std::map<std::string, int> CountLines(const std::string& bytes)
{
    std::map<std::string, int> counts;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        EXPECT_NE(std::string::npos, end) << "unended line";
        if (end == std::string::npos)
            break;
        ++counts[bytes.substr(start, end - start)];
        start = end + 2;
    }
    return counts;
}


} // namespace

TEST_F(StoreConcurrencyTest, ThreadsAppendingAndUpdatingLoseAndDuplicateNothing)
{
    constexpr int kThreads = 8;
    constexpr int kItems = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kItems; ++i) {
                store.AddLine(Key(t, i) + L":speaker", L"render.txt");
                store.AddLine(L"SHARED:speaker", L"render.txt");
                if (i % 2 == 0) {
                    EXPECT_TRUE(store.UpdateLine(Key(t, i) + L":null", L"render.txt"));
                }
                EXPECT_TRUE(store.Contains(Key(t, i), L"render.txt"));
            }
            EXPECT_TRUE(store.UpdateLine(L"T" + std::to_wstring(t) + L"DONE:headphone", L"render.txt"));
        });
    }
    for (auto& thread : threads)
        thread.join();

    const auto bytes = RzTest::ReadBytes(Path(L"render.txt"));
    ASSERT_TRUE(bytes);
    std::map<std::string, int> expected{{"SHARED:speaker", 1}};
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kItems; ++i) {
            const std::wstring key = Key(t, i);
            expected[std::string(key.begin(), key.end()) + (i % 2 == 0 ? ":null" : ":speaker")] = 1;
        }
        expected["T" + std::to_string(t) + "DONE:headphone"] = 1;
    }
    EXPECT_EQ(expected, CountLines(*bytes));
    EXPECT_FALSE(RzTest::Exists(Path(L"render.txt_copy.txt")));
}

TEST_F(StoreConcurrencyTest, AnotherProcessReadingSeesTheOldOrTheNewFileWhole)
{
    // Versions as the reader takes them: "|" for CR LF.
    const std::wstring head = L"L0:speaker|L1:headphone|L2:null|";
    const std::wstring versionA = head + L"K:speaker|";
    const std::wstring versionB = head + L"K:headphone|";
    for (const wchar_t* line : {L"L0:speaker", L"L1:headphone", L"L2:null", L"K:speaker"})
        store.AddLine(line, L"render.txt");

    const std::wstring eventName = L"Local\\RzListReaderStop-" + std::to_wstring(GetCurrentProcessId());
    Common::UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    Common::UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, (eventName + L"-ready").c_str()));
    ASSERT_TRUE(stop && ready);
    std::wstring command = L"\"" + RzTest::ProgramFolder() + L"listreader.exe" + L"\" \"" + Path(L"render.txt") + L"\" " +
                           eventName + L" " + versionA + L" " + versionB;
    Common::UniqueHandle child = RzTest::StartProcess(command);
    ASSERT_TRUE(child) << GetLastError();

    if (WaitForSingleObject(ready.Get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(child.Get(), 1);
        FAIL() << "the reader never read the file";
    }
    int failed = 0;
    for (int round = 0; round < 120; ++round)
        failed += store.UpdateLine(round % 2 == 0 ? L"K:headphone" : L"K:speaker", L"render.txt") ? 0 : 1;
    SetEvent(stop.Get());
    if (WaitForSingleObject(child.Get(), 30000) != WAIT_OBJECT_0) {
        TerminateProcess(child.Get(), 1);
        FAIL() << "the reader did not stop";
    }
    DWORD bad = 0;
    GetExitCodeProcess(child.Get(), &bad);
    EXPECT_EQ(0u, bad);
    EXPECT_EQ(0, failed);
    std::string expectedEnd = "L0:speaker\r\nL1:headphone\r\nL2:null\r\nK:speaker\r\n";
    EXPECT_EQ(expectedEnd, RzTest::ReadBytes(Path(L"render.txt")));
}
