#include "common/osversion.h"
#include "common/securityattributes.h"

#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

namespace {

// The descriptor's access list converted back to SDDL.
std::wstring DaclText(const SECURITY_ATTRIBUTES* attributes)
{
    wchar_t* text = nullptr;
    if (attributes == nullptr ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(attributes->lpSecurityDescriptor, SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return L"<none>";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

std::wstring Text(int iu, int ba, int ls, int sy, int ac, bool appPackages)
{
    wchar_t buffer[256];
    EXPECT_TRUE(Common::FormatSecurityDescriptorText(iu, ba, ls, sy, ac, appPackages, buffer, 256));
    return buffer;
}

} // namespace

// Test programs declare Windows 10 and the prefix is set to it.
TEST(IsWindows7, IsFalseOnTheTestSystem)
{
    EXPECT_FALSE(Common::IsWindows7());
}

TEST(SecurityAttributes, MasksGiveTheirRightsPerTrusteeInOrder)
{
    const struct {
        int iu, ba, ls, sy, ac;
        bool appPackages;
        const wchar_t* text;
    } cases[] = {
        {8, 8, 8, 0, 8, true, L"D:(A;OICI;GA;;;IU)(A;OICI;GA;;;BA)(A;OICI;GA;;;LS)(A;OICI;GA;;;AC)"},
        {8, 8, 8, 0, 8, false, L"D:(A;OICI;GA;;;IU)(A;OICI;GA;;;BA)(A;OICI;GA;;;LS)"},  // Windows 7
        {9, 1, 2, 3, 0, true, L"D:(A;OICI;GA;;;IU)(A;OICI;GR;;;BA)(A;OICI;GW;;;LS)(A;OICI;GRGW;;;SY)"},
        {4, -2, 0, 0, 0, true, L"D:(A;OICI;;;;IU)(A;OICI;GA;;;BA)"},
        {0, 0, 0, 0, 0, true, L"D:"},
        {0, 0, 0, 0, 5, true, L"D:(A;OICI;;;;AC)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Text(c.iu, c.ba, c.ls, c.sy, c.ac, c.appPackages)) << c.text;
}

TEST(SecurityAttributes, DescriptorReadsBackAsTheText)
{
    RzTest::LogCapture log;
    const struct {
        int iu, ba, ls, sy, ac;
        const wchar_t* dacl;
    } cases[] = {
        {8, 8, 8, 0, 8, L"D:(A;OICI;GA;;;IU)(A;OICI;GA;;;BA)(A;OICI;GA;;;LS)(A;OICI;GA;;;AC)"},
        {1, 2, 4, 0, 0, L"D:(A;OICI;GR;;;IU)(A;OICI;GW;;;BA)(A;OICI;;;;LS)"},
        {0, 0, 0, 0, 0, L"D:"},
    };
    for (const auto& c : cases) {
        Common::CSecurityAttributes attributes(c.iu, c.ba, c.ls, c.sy, c.ac);
        ASSERT_NE(nullptr, attributes.Get());
        EXPECT_EQ(sizeof(SECURITY_ATTRIBUTES), attributes.Get()->nLength);
        EXPECT_FALSE(attributes.Get()->bInheritHandle);
        EXPECT_EQ(c.dacl, DaclText(attributes.Get()));
    }
    EXPECT_TRUE(log.Texts().empty());
}

TEST(SecurityAttributes, SecuresANamedEvent)
{
    Common::CSecurityAttributes attributes(8, 8, 8, 0, 8);
    HANDLE event = CreateEventW(attributes.Get(), TRUE, FALSE, L"Local\\RzSecurityAttributesTest");
    ASSERT_NE(nullptr, event);
    EXPECT_NE(ERROR_ALREADY_EXISTS, GetLastError());
    CloseHandle(event);
}

TEST(SecurityAttributes, TextThatDoesNotFitIsRefused)
{
    wchar_t buffer[20];
    EXPECT_FALSE(Common::FormatSecurityDescriptorText(8, 8, 0, 0, 0, false, buffer, 20));
    EXPECT_EQ(L'\0', buffer[19]);
}
