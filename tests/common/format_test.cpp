#include "common/format.h"

#include <gtest/gtest.h>

#include <string>

TEST(FormatBounded, CutsAndTerminatesInsideTheBuffer)
{
    wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(-1, Common::FormatBounded(buffer, 4, L"%s", L"abcdef"));
    EXPECT_EQ(std::wstring(L"abc"), buffer);
}

TEST(FormatBounded, FitsExactlyOrWithRoom)
{
    wchar_t buffer[4];
    EXPECT_EQ(3, Common::FormatBounded(buffer, 4, L"%s", L"abc"));
    EXPECT_EQ(std::wstring(L"abc"), buffer);
    EXPECT_EQ(1, Common::FormatBounded(buffer, 4, L"%d", 7));
    EXPECT_EQ(std::wstring(L"7"), buffer);
}

TEST(FormatBounded, WideAndNarrowArgumentsFollowThePlatformConvention)
{
    wchar_t buffer[64];
    Common::FormatBounded(buffer, 64, L"%s-%S-%08X", L"w", "n", 0xABCu);
    EXPECT_EQ(std::wstring(L"w-n-00000ABC"), buffer);
    char narrow[64];
    Common::FormatBoundedA(narrow, 64, "%s-%S", "n", L"w");
    EXPECT_EQ(std::string("n-w"), narrow);
}

TEST(FormatBounded, NullFormatOrEmptyBuffer)
{
    wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(-1, Common::FormatBounded(buffer, 0, L"x"));
    EXPECT_EQ(L'#', buffer[0]);
    EXPECT_EQ(-1, Common::FormatBounded(buffer, 4, nullptr));
    EXPECT_EQ(L'\0', buffer[0]);
}
