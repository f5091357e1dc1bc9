#include "common/log.h"

#include "common/globallock.h"
#include "common/localtime.h"
#include "tests/support/debugcapture.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

TEST(Log, DefaultConfigurationDropsLevelsAboveTwo)
{
    RzTest::DebugOutputCapture debug;
    Common::LogW(4, "Torvane", L"trace %d", 1);
    Common::LogA(3, "Torvane", "optional %d", 2);
    EXPECT_TRUE(debug.Texts().empty());
    Common::LogW(2, "Torvane", L"wide %s %S", L"text", "narrow");
    Common::LogA(1, "Torvane", "narrow %s %S", "text", L"wide");
    ASSERT_EQ(2u, debug.Texts().size());
    EXPECT_EQ(L"wide text narrow\n", debug.Texts()[0]);
    EXPECT_EQ(L"narrow text wide\n", debug.Texts()[1]);
}

TEST(Log, ListenerGetsTextAndCategoryButNotTheLineFeed)
{
    RzTest::LogCapture capture(4);
    Common::LogW(4, "Torvane", L"%s", L"a");
    Common::LogA(3, "Other", "%s", "b");
    auto entries = capture.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(L"a", entries[0].text);
    EXPECT_EQ("Torvane", entries[0].category);
    EXPECT_TRUE(entries[0].wide);
    EXPECT_EQ(L"b", entries[1].text);
    EXPECT_EQ("Other", entries[1].category);
    EXPECT_FALSE(entries[1].wide);
}

TEST(Log, NullFormatWritesNothing)
{
    RzTest::DebugOutputCapture debug;
    RzTest::LogCapture capture;
    Common::LogW(1, "Torvane", nullptr);
    Common::LogA(1, "Torvane", nullptr);
    EXPECT_TRUE(debug.Texts().empty());
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(Log, LevelZeroReachesOnlyTheListener)
{
    RzTest::DebugOutputCapture debug;
    RzTest::LogCapture capture(0);
    Common::LogW(0, "Torvane", L"zero");
    EXPECT_TRUE(debug.Texts().empty());
    ASSERT_EQ(1u, capture.Texts().size());
}

TEST(Log, TextIsCutAt2047AndDebugOutputLosesItsLineFeed)
{
    RzTest::DebugOutputCapture debug;
    RzTest::LogCapture capture;
    std::wstring longText(3000, L'x');
    Common::LogW(1, "Torvane", L"%s", longText.c_str());
    ASSERT_EQ(1u, capture.Texts().size());
    EXPECT_EQ(std::wstring(2047, L'x'), capture.Texts()[0]);
    ASSERT_EQ(1u, debug.Texts().size());
    EXPECT_EQ(std::wstring(2047, L'x'), debug.Texts()[0]);

    debug.Clear();
    Common::LogW(1, "Torvane", L"%s", std::wstring(2046, L'y').c_str());
    EXPECT_EQ(std::wstring(2046, L'y') + L"\n", debug.Texts()[0]);
}

TEST(Log, FileLinesAreNumberedAndTeardownIsWritten)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + L"rz_log_test_" + std::to_wstring(GetCurrentProcessId()) + L".log";
    std::FILE* file = _wfopen(path.c_str(), L"w");
    ASSERT_NE(nullptr, file);
    Common::GetLogConfig().SetLogFile(file);
    Common::LogW(2, "Torvane", L"first %d", 1);
    Common::LogA(2, "Torvane", "second %d", 2);
    Common::LogW(3, "Torvane", L"dropped");
    Common::GetLogConfig().CloseLogFile();
    EXPECT_EQ(nullptr, Common::GetLogConfig().File());

    std::ifstream in(path.c_str());
    std::stringstream all;
    all << in.rdbuf();
    in.close();
    EXPECT_TRUE(DeleteFileW(path.c_str())) << GetLastError();
    std::string text = all.str();
    std::regex expected("(\\d{8})\\t\\d{2}:\\d{2}:\\d{2}\\tfirst 1\\n(\\d{8})\\t\\d{2}:\\d{2}:\\d{2}\\tsecond 2\\n-{80}\\n"
                        "Log stopped [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d{2}:\\d{2}:\\d{2} \\d{4}\\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, expected)) << text;
    EXPECT_EQ(std::stoi(m[1]) + 1, std::stoi(m[2]));
}

TEST(LocalTime, FieldsMatchTheRuntimesLocalTime)
{
    Common::LocalTimeRecord r{};
    std::time_t before = std::time(nullptr);
    Common::GetLocalTime(r);
    std::tm t = *std::localtime(&before);
    EXPECT_EQ(t.tm_year + 1900, r.year);
    EXPECT_EQ(t.tm_mon, r.month);
    EXPECT_EQ(t.tm_mday, r.dayOfMonth);
    EXPECT_EQ(24u, std::wcslen(r.text));
    char expected[32];
    std::strftime(expected, sizeof(expected), "%a %b", &t);
    EXPECT_EQ(std::wstring(expected, expected + 7), std::wstring(r.text, 7));
}
