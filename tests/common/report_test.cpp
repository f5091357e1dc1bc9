#include "common/report.h"

#include "common/format.h"
#include "tests/support/debugcapture.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring Fmt(const wchar_t* format, ...)
{
    wchar_t buffer[4096];
    va_list args;
    va_start(args, format);
    Common::FormatBoundedV(buffer, 4096, format, args);
    va_end(args);
    return buffer;
}

std::wstring TrimmedSystemText(DWORD error)
{
    std::wstring text = Common::SystemErrorText(error);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    return text;
}

class ReportTest : public testing::Test {
protected:
    RzTest::DebugOutputCapture debug;
    RzTest::LogCapture log;

    // The one line that the report passed to the log.
    std::wstring OnlyLine()
    {
        auto texts = log.Texts();
        EXPECT_EQ(1u, texts.size());
        return texts.empty() ? L"" : texts[0];
    }
};

} // namespace

TEST_F(ReportTest, WithFormatWritesCodeFunctionAndMessage)
{
    EXPECT_EQ(11, Common::ReportError("Common::GUID::StringToGuid", 11, L"Guid string bad format"));
    EXPECT_EQ(L"Error 11 in function Common::GUID::StringToGuid: Guid string bad format", OnlyLine());
    EXPECT_EQ("Torvane", log.Entries()[0].category);
}

TEST_F(ReportTest, FormatArgumentsFollowThePlatformConvention)
{
    Common::ReportError("F", 5, L"%s|%S|%d|0x%08X", L"wide", "narrow", -3, 0x80004005u);
    EXPECT_EQ(L"Error 5 in function F: wide|narrow|-3|0x80004005", OnlyLine());
}

TEST_F(ReportTest, WithoutFormatWritesTheCodesText)
{
    const struct {
        int code;
        const wchar_t* line;
    } cases[] = {
        {22, L"Error 22 (generic error) in function Some::Function"},
        {99, L"Error 99 (deprecated or unknown error code) in function Some::Function"},
        {0, L"Error 0 (no error) in function Some::Function"},
        {14, L"Error 14 (resource or object not found) in function Some::Function"},
    };
    for (const auto& c : cases) {
        log.Clear();
        EXPECT_EQ(c.code, Common::ReportError("Some::Function", c.code, nullptr));
        EXPECT_EQ(c.line, OnlyLine());
    }
}

TEST_F(ReportTest, CodeTwoWithoutFormatReportsTheLastSystemError)
{
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(2, Common::ReportError("X::Y", 2, nullptr));
    EXPECT_EQ(Fmt(L"Error 2 in function X::Y: System error 5: %s", TrimmedSystemText(5).c_str()), OnlyLine());
    EXPECT_NE(std::wstring::npos, OnlyLine().find(L"ccess denied"));
}

TEST_F(ReportTest, ReportSystemErrorNamesTheCallAndReturnsTwo)
{
    EXPECT_EQ(2, Common::ReportSystemError("GetCurrentModule", 126, "GetModuleHandleExW"));
    EXPECT_EQ(Fmt(L"Error 2 in function GetCurrentModule: GetModuleHandleExW raised error 126: %s",
                  TrimmedSystemText(126).c_str()),
              OnlyLine());
    log.Clear();
    EXPECT_EQ(2, Common::ReportSystemError("F", 0xFFFFFFFFu, nullptr));
    EXPECT_EQ(Fmt(L"Error 2 in function F: System error -1: %s", TrimmedSystemText(0xFFFFFFFFu).c_str()),
              OnlyLine());
}

TEST_F(ReportTest, UnknownSystemErrorHasAFixedText)
{
    EXPECT_EQ(std::wstring(L"Unknown system error"), Common::SystemErrorText(0x3FFFFFF0u));
}

TEST_F(ReportTest, LongMessageIsCutAt255AndLineAt511)
{
    std::wstring message(300, L'm');
    Common::ReportError("F", 7, L"%s", message.c_str());
    EXPECT_EQ(L"Error 7 in function F: " + std::wstring(255, L'm'), OnlyLine());

    log.Clear();
    std::string function(600, 'f');
    Common::ReportError(function.c_str(), 7, L"%s", L"msg");
    std::wstring line = OnlyLine();
    EXPECT_EQ(511u, line.size());
    EXPECT_EQ(0u, line.rfind(L"Error 7 in function fff", 0));
}

TEST_F(ReportTest, TrailingLineEndsAreRemovedButNeverTheFirstCharacter)
{
    Common::ReportError("F", 3, L"message\r\n\r\n");
    EXPECT_EQ(L"Error 3 in function F: message", OnlyLine());

    // A line made only of line ends would keep its own first character; the reporter's
    // line always starts with its text, so it stays intact.
    log.Clear();
    Common::ReportError("F", 3, L"\r\n\n");
    EXPECT_EQ(L"Error 3 in function F: ", OnlyLine());
}

TEST_F(ReportTest, WithoutDebuggerTheLineReachesDebugOutputTwice)
{
    ASSERT_FALSE(IsDebuggerPresent());
    Common::ReportError("Dbg::Twice", 12, L"twice");
    EXPECT_EQ(2u, debug.Count(L"Error 12 in function Dbg::Twice: twice\n"));
    EXPECT_EQ(2u, debug.Texts().size());
}

TEST_F(ReportTest, ManyThreadsGiveWholeLines)
{
    constexpr int kThreads = 8;
    constexpr int kReports = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kReports; ++i)
                Common::ReportError("Threads::Run", 9, L"thread %d report %d %s", t, i, L"end");
        });
    for (auto& th : threads)
        th.join();
    auto texts = log.Texts();
    ASSERT_EQ(static_cast<size_t>(kThreads * kReports), texts.size());
    std::vector<int> seen(kThreads * kReports, 0);
    for (const auto& text : texts) {
        int t = -1, i = -1;
        wchar_t end[8] = {};
        ASSERT_EQ(3, swscanf(text.c_str(), L"Error 9 in function Threads::Run: thread %d report %d %3ls", &t, &i, end))
            << std::string(text.begin(), text.end());
        EXPECT_EQ(std::wstring(L"end"), end);
        ASSERT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < kReports);
        EXPECT_EQ(Fmt(L"Error 9 in function Threads::Run: thread %d report %d end", t, i), text);
        ++seen[t * kReports + i];
    }
    for (int n : seen)
        EXPECT_EQ(1, n);
    // Debugger output: two whole lines per report.
    EXPECT_EQ(static_cast<size_t>(2 * kThreads * kReports), debug.Texts().size());
    for (const auto& text : debug.Texts())
        EXPECT_EQ(0u, text.rfind(L"Error 9 in function Threads::Run: thread ", 0));
}
