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

// The list files lie in a folder that every signed-in user may write: a line of any
// length is parsed at once, and a line terminator inside a line ends the key's run.
TEST(ParseEndpointLine, LongLinesAndLineTerminators)
{
    const std::wstring longText(1 << 20, L'A');
    const struct {
        std::wstring line;
        std::wstring key;
        std::wstring value;
    } cases[] = {
        {longText + L":speaker", longText, L"speaker"},
        {L"ABC:" + longText, L"ABC", longText},
        {longText + L":" + longText + L":-", longText, longText},
        {longText, L"", L""},
        {longText + L":", L"", L""},
        {L"X\rABC:speaker", L"ABC", L"speaker"},
        {L"AB:c\rX:y", L"AB", L"c"},
        {L"AB\r:speaker", L"", L""},
        {L"AB:\rspeaker", L"", L""},
        {L"AB\u2028CD:null", L"CD", L"null"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto [key, value] = ParseEndpointLine(cases[i].line);
        // Compared without printing: the texts run to a million characters.
        EXPECT_TRUE(cases[i].key == key) << "case " << i;
        EXPECT_TRUE(cases[i].value == value) << "case " << i;
    }
}
