#include "casmore/rerezudmodule/rerezudmodulelib/source/hardwareid.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/idlist.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

using Rerezud::FindFirstContainedId;
using Rerezud::ShortenHardwareId;
using Rerezud::SplitIdList;

TEST(ShortenHardwareId, SecondComponentWithoutItsRevision)
{
    struct {
        const wchar_t* id;
        const wchar_t* shortId;
    } cases[] = {
        // HD Audio codecs, with and without the endpoint-id prefix.
        {L"{1}.HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&SUBSYS_10280A20&REV_1000\\4&1A2B3C4D&0&0001",
         L"FUNC_01&VEN_10EC&DEV_0256&SUBSYS_10280A20"},
        {L"HDAUDIO\\FUNC_01&VEN_8086&DEV_2812&SUBSYS_80860101&REV_1000\\5&2C4F3E1&0&0201",
         L"FUNC_01&VEN_8086&DEV_2812&SUBSYS_80860101"},
        // USB: no revision part; a revision in the middle drops everything from it on.
        {L"{1}.USB\\VID_046D&PID_0A44&MI_00\\7&2C4B1D3&0&0000", L"VID_046D&PID_0A44&MI_00"},
        {L"USB\\VID_1532&PID_0527&REV_0100&MI_03\\8&1A2B3C&0&0003", L"VID_1532&PID_0527"},
        {L"USB\\VID_1234&REV_1000X&MI_00\\1", L"VID_1234"},
        // Bluetooth.
        {L"{2}.BTHENUM\\{0000110B-0000-1000-8000-00805F9B34FB}_VID&0002054C_PID&0CE0\\7&1C0E7CBB&0&001122334455_C00000000",
         L"{0000110B-0000-1000-8000-00805F9B34FB}_VID&0002054C_PID&0CE0"},
        {L"{2}.BTHHFENUM\\BthHFPAudio\\8&2A5B8D9&0&97", L"BthHFPAudio"},
        // PCI: "&REV_" needs four of "_" and digits; the underscore counts.
        {L"PCI\\VEN_8086&DEV_A348&SUBSYS_72708086&REV_10\\3&11583659&0&FB", L"VEN_8086&DEV_A348&SUBSYS_72708086&REV_10"},
        {L"PCI\\VEN_8086&DEV_A348&REV_100\\3&11583659&0&FB", L"VEN_8086&DEV_A348"},
        {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&rev_1000\\1", L"FUNC_01&VEN_10EC&DEV_0256&rev_1000"},
        // The last "&REV" with enough digits is where the cut is.
        {L"USB\\VID_1&REV_1000&MI_00&REV_2000\\1", L"VID_1&REV_1000&MI_00"},
        // Ids of another shape are returned unchanged.
        {L"{2}.\\\\HDAUDIO\\FUNC_01", L"{2}.\\\\HDAUDIO\\FUNC_01"},
        {L"USB\\VID_1234&PID_5678", L"USB\\VID_1234&PID_5678"},
        {L"{1}.USB\\VID_0D8C&PID_0014#x\\1", L"{1}.USB\\VID_0D8C&PID_0014#x\\1"},
        {L"ROOT\\A.B\\0000", L"ROOT\\A.B\\0000"},
        {L"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}", L"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}"},
        {L"usb/VID_1\\X\\1", L"usb/VID_1\\X\\1"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shortId, ShortenHardwareId(c.id)) << testing::PrintToString(std::wstring(c.id));
}

TEST(ShortenHardwareId, AnswersAsTheRegularExpressionsDid)
{
    const auto byRegex = [](const std::wstring& id) {
        static const std::wregex component(LR"(^[a-zA-Z\{\}0-9\.]+\\([a-zA-Z0-9&_\{\}-]+(?=\\)))");
        static const std::wregex revision(LR"((.+)&REV[_0-9]{4,})");
        std::wsmatch match;
        if (!std::regex_search(id, match, component))
            return id;
        const std::wstring second = match[1].str();
        if (std::regex_search(second, match, revision))
            return match[1].str();
        return second;
    };
    // Ids pieced together from the characters and parts that the expressions treat apart:
    // mostly a first part, a backslash, a second part, a backslash and a rest.
    const std::vector<std::wstring> firstParts = {L"A", L"z", L"0", L"{", L"}", L".", L"USB", L"#", L"\u00C9", L"-"};
    const std::vector<std::wstring> secondParts = {
        L"A", L"9", L"&", L"_", L"-", L"{", L"}", L"&REV", L"&REV_", L"1000", L"_1", L"&REV_1000", L"&rev_1000",
        L".", L"#", L"\n", L"\u00C9",
    };
    std::mt19937 random(15);
    const auto pick = [&random](const std::vector<std::wstring>& parts, size_t most) {
        std::wstring text;
        for (size_t n = random() % (most + 1); n > 0; --n)
            text += parts[random() % parts.size()];
        return text;
    };
    int shortened = 0;
    int cut = 0;
    for (int i = 0; i < 20000; ++i) {
        std::wstring id = pick(firstParts, 3);
        if (random() % 8 != 0)
            id += L"\\";
        id += pick(secondParts, 6);
        if (random() % 8 != 0)
            id += L"\\";
        id += pick(secondParts, 2);
        const std::wstring expected = byRegex(id);
        ASSERT_EQ(expected, ShortenHardwareId(id)) << testing::PrintToString(id);
        shortened += expected != id;
        cut += expected != id && id.find(expected + L"&REV") != std::wstring::npos;
    }
    // The pieces make enough ids of the shape, and enough with a revision cut off.
    EXPECT_GT(shortened, 500);
    EXPECT_GT(cut, 50);
}

TEST(SplitIdList, UpperCaseTokensWithoutBlanks)
{
    struct {
        const wchar_t* list;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L" vid_1|  |Pid_2 ", {L"VID_1", L"PID_2"}},
        {L"", {}},
        {L"a b|c", {L"AB", L"C"}},
        {L"x\ty\r\n|\vz\f||", {L"XY", L"Z"}},
        {L"\u00e4|\u00e9t\u00e9", {L"\u00e4", L"\u00e9T\u00e9"}},  // only a to z change
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> tokens = {L"left over"};
        SplitIdList(c.list, tokens);
        EXPECT_EQ(c.tokens, tokens) << testing::PrintToString(std::wstring(c.list));
    }
}

TEST(FindFirstContainedId, FirstTokenInListOrderExactCase)
{
    const std::vector<std::wstring> tokens = {L"VID_2", L"VID_1", L"LONGER_THAN_THE_TEXT"};
    EXPECT_EQ(1, FindFirstContainedId(L"USB\\VID_1", tokens));
    EXPECT_EQ(0, FindFirstContainedId(L"USB\\VID_1&VID_2", tokens));
    EXPECT_EQ(-1, FindFirstContainedId(L"usb\\vid_1&vid_2", tokens));
    EXPECT_EQ(-1, FindFirstContainedId(L"VID", tokens));
    EXPECT_EQ(-1, FindFirstContainedId(L"anything", {}));
    EXPECT_EQ(1, FindFirstContainedId(L"x", {L"LONG", L""}));
}
