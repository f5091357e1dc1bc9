#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "common/uniqueresource.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/programfolder.h"
#include "tests/support/waits.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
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
            store.AddLines({L"SHARED:speaker", L"T" + std::to_wstring(t) + L"BATCH:speaker", L"SHARED:null"},
                           L"render.txt");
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
        expected["T" + std::to_string(t) + "BATCH:speaker"] = 1;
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
    Common::UniqueHandle child = RzTest::StartBeside(
        L"listreader.exe", L"\"" + Path(L"render.txt") + L"\" " + eventName + L" " + versionA + L" " + versionB);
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

// Two processes adding and updating lines of one list while a third reads it. The writers
// take turns through the list's copy: no line and no update is lost, the list is never
// emptied or torn, and no copy is left.
TEST_F(StoreConcurrencyTest, TwoWritingProcessesKeepTheListWhole)
{
    constexpr int kCount = 200;
    store.AddLine(L"BASE:speaker", L"render.txt");
    const std::wstring name = L"Local\\RzListWriters-" + std::to_wstring(GetCurrentProcessId());
    Common::UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    Common::UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, (name + L"-ready").c_str()));
    Common::UniqueHandle start(CreateEventW(nullptr, TRUE, FALSE, (name + L"-start").c_str()));
    ASSERT_TRUE(stop && ready && start);
    Common::UniqueHandle reader =
        RzTest::StartBeside(L"listreader.exe", L"\"" + Path(L"render.txt") + L"\" " + name + L" *");
    ASSERT_TRUE(reader) << GetLastError();
    // Stopped on every way out: a reader left running would hold the list open under the
    // tests that follow.
    const struct StopReader {
        HANDLE stop;
        const Common::UniqueHandle& reader;
        ~StopReader()
        {
            SetEvent(stop);
            RzTest::WaitForExit(reader);
        }
    } stopReader{stop.Get(), reader};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready.Get(), RzTest::kHangMs)) << "the reader never read the file";
    Common::UniqueHandle writers[2];
    for (int w = 0; w < 2; ++w) {
        const std::wstring arguments = L"\"" + guard.Folder() + L"\\\" " + std::to_wstring(w + 1) + L" " +
                                       std::to_wstring(kCount) + L" " + name + L"-start";
        writers[w] = RzTest::StartBeside(L"listwriter.exe", arguments);
        ASSERT_TRUE(writers[w]) << GetLastError();
    }
    SetEvent(start.Get());
    DWORD failedUpdates = 0;
    for (const auto& writer : writers)
        failedUpdates += RzTest::WaitForExit(writer);
    SetEvent(stop.Get());
    EXPECT_EQ(0u, RzTest::WaitForExit(reader)) << "reads of no whole list";
    EXPECT_EQ(0u, failedUpdates);
    EXPECT_FALSE(RzTest::Exists(Path(L"render.txt_copy.txt")));

    const auto bytes = RzTest::ReadBytes(Path(L"render.txt"));
    ASSERT_TRUE(bytes);
    std::map<std::string, int> valid{{"BASE:speaker", 0}};
    for (int w = 1; w <= 2; ++w) {
        for (int i = 0; i < kCount; ++i) {
            const std::string key = "W" + std::to_string(w) + "K" + std::to_string(i);
            valid[key + ":speaker"] = 0;
            valid[key + ":null"] = 0;
        }
    }
    int updated = 0;
    int notUpdated = 0;
    for (const auto& [line, count] : CountLines(*bytes)) {
        EXPECT_EQ(1, count) << line;
        EXPECT_EQ(1u, valid.count(line)) << line;
        updated += line.size() > 5 && line.compare(line.size() - 5, 5, ":null") == 0 ? 1 : 0;
        notUpdated += line.size() > 8 && line.compare(line.size() - 8, 8, ":speaker") == 0 && line[0] == 'W' ? 1 : 0;
    }
    const int lost = 2 * kCount - updated - notUpdated;
    std::printf("of %d lines: %d updated, %d added but not updated, %d lost; %lu updates answered false\n",
                2 * kCount, updated, notUpdated, lost, failedUpdates);
    RecordProperty("linesLost", lost);
    RecordProperty("updatesLost", notUpdated);
    EXPECT_EQ(0, lost) << "lines lost";
    EXPECT_EQ(0, notUpdated) << "updates never applied";
}
