#include "common/guid.h"

#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr ::GUID kSample = {0x1A2B3C4D, 0x5E6F, 0x7A8B, {0x9C, 0xAD, 0xBE, 0xCF, 0x01, 0x23, 0x45, 0x67}};
constexpr ::GUID kSentinel = {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

bool Same(const ::GUID& a, const ::GUID& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

TEST(GuidText, ToStringNeedsThirtyNineCharacters)
{
    RzTest::LogCapture log;
    wchar_t buffer[39];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    EXPECT_EQ(11, Common::GUID::ToString(kSample, buffer, 38));
    EXPECT_EQ(L'#', buffer[0]);
    ASSERT_EQ(1u, log.Texts().size());
    EXPECT_EQ(L"Error 11 in function Common::GUID::ToString: Destination string is too small", log.Texts()[0]);

    EXPECT_EQ(0, Common::GUID::ToString(kSample, buffer, 39));
    EXPECT_EQ(std::wstring(L"{1A2B3C4D-5E6F-7A8B-9CAD-BECF01234567}"), buffer);
}

TEST(GuidText, ReadsWithOrWithoutBraceAndEitherCase)
{
    for (const wchar_t* text : {L"{1A2B3C4D-5E6F-7A8B-9CAD-BECF01234567}", L"1A2B3C4D-5E6F-7A8B-9CAD-BECF01234567}",
                                L"{1a2b3c4d-5e6f-7a8b-9cad-becf01234567}", L"1a2b3c4d-5e6f-7a8b-9cad-becf01234567"}) {
        ::GUID g = kSentinel;
        EXPECT_EQ(0, Common::GUID::StringToGuid(text, g)) << std::wstring(text).size();
        EXPECT_TRUE(Same(kSample, g));
    }
}

TEST(GuidText, WidthsAreMaximaAndTheTailIsNotRead)
{
    ::GUID g = kSentinel;
    EXPECT_EQ(0, Common::GUID::StringToGuid(L"{1-2-3-0405-060708090A0B} and more", g));
    const ::GUID expected = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_TRUE(Same(expected, g));
}

TEST(GuidText, MalformedTextIsRefusedAndLeavesTheGuid)
{
    const wchar_t* cases[] = {
        L"{1A2B3C4D-5E6F-7A8B-9CAD-BECF012345}",  // one byte field missing
        L"{1A2B3C4D5-5E6F-7A8B-9CAD-BECF01234567}", // nine digits in the 32-bit field
        L"{1A2B3C4D-5E6F5-7A8B-9CAD-BECF01234567}", // five digits in a 16-bit field
        L"{1A2B3C4D-5E6F-7A8B-9CAD}",             // cut short
        L"{1A2B3C4D5E6F-7A8B-9CAD-BECF01234567}", // dash missing
        L"{1A2B3C4D-5E6F-7A8B-9CADBECF01234567}", // dash missing
        L"{{1A2B3C4D-5E6F-7A8B-9CAD-BECF01234567}",
        L"{ZA2B3C4D-5E6F-7A8B-9CAD-BECF01234567}", // non-hex digit
        L"{1A2B3C4D-5E6F-7A8B-9CAD-BECF012345G7}",
        L"",
    };
    for (const wchar_t* text : cases) {
        RzTest::LogCapture log;
        ::GUID g = kSentinel;
        EXPECT_EQ(11, Common::GUID::StringToGuid(text, g)) << std::string(text, text + wcslen(text));
        EXPECT_TRUE(Same(kSentinel, g));
        ASSERT_EQ(1u, log.Texts().size());
        EXPECT_EQ(L"Error 11 in function Common::GUID::StringToGuid: Guid string bad format", log.Texts()[0]);
    }
}

TEST(GuidText, RoundTrip)
{
    for (const ::GUID& g : {kSample, kSentinel, ::GUID{}}) {
        wchar_t buffer[Common::GUID::kTextSize];
        ASSERT_EQ(0, Common::GUID::ToString(g, buffer, Common::GUID::kTextSize));
        ::GUID back = {};
        ASSERT_EQ(0, Common::GUID::StringToGuid(buffer, back));
        EXPECT_TRUE(Same(g, back));
    }
}
