#include "casmore/rerezudmodule/rerezudmodulelib/source/endpointline.h"

#include <gtest/gtest.h>

TEST(ParseEndpointLine, KeyRunsToTheLastColonBeforeAWordCharacter)
{
    const struct {
        const wchar_t* line;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"ABC:speaker", L"ABC", L"speaker"},
        {L"A:B:speaker", L"A:B", L"speaker"},
        {L"ABC:speaker x", L"ABC", L"speaker"},
        {L"ABC:x:", L"ABC", L"x"},
        {L"a:b c:d-e", L"a:b c", L"d"},
        {L"VID_0D8C&PID_0014&MI_00:null", L"VID_0D8C&PID_0014&MI_00", L"null"},
        {L"ABC:", L"", L""},
        {L":speaker", L"", L""},
        {L"ABC", L"", L""},
        {L"ABC:-x", L"", L""},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        const auto [key, value] = ParseEndpointLine(c.line);
        EXPECT_EQ(c.key, key) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(c.value, value) << testing::PrintToString(std::wstring(c.line));
    }
}
