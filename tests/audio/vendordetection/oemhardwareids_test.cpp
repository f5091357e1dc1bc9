#include "audio/vendordetection/oemhardwareids.h"
#include "audio/vendordetection/patternlist.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>

using testing::ElementsAre;
using testing::IsEmpty;
using VendorDetection::SplitPatternList;

TEST(PatternList, SplitDropsBlanksAroundSeparatorsAndEmptyPieces)
{
    EXPECT_THAT(SplitPatternList(L"SUBSYS_1 |SUBSYS_2| SUBSYS_3 \t|\tVID_4&PID_5"),
                ElementsAre(L"SUBSYS_1", L"SUBSYS_2", L"SUBSYS_3", L"VID_4&PID_5"));
    EXPECT_THAT(SplitPatternList(L"|A|| |B|"), ElementsAre(L"A", L"B"));
    EXPECT_THAT(SplitPatternList(L"A"), ElementsAre(L"A"));
    EXPECT_THAT(SplitPatternList(L""), IsEmpty());
    EXPECT_THAT(SplitPatternList(L" | "), IsEmpty());
}

TEST(OemHardwareIds, ListsHaveTheirCodesCountsAndForms)
{
    struct Expected {
        VendorDetection::VendorCode code;
        size_t ids;
        size_t usbIds;    // the others are subsystem ids
        size_t repeated;  // ids that stand twice
        bool blanks;      // blanks around some separators
    } const expected[] = {
        {1, 196, 3, 8, false}, {2, 151, 0, 1, false}, {3, 12, 1, 0, true}, {9, 3, 0, 0, false},
        {6, 6, 0, 0, false},   {4, 55, 0, 0, true},   {5, 4, 0, 0, false}, {7, 1, 0, 0, false},
    };
    const std::wregex subsystemId(L"SUBSYS_[0-9A-F]{8}");
    const std::wregex usbId(L"VID_[0-9A-F]{4}&PID_[0-9A-F]{4}");

    const auto lists = VendorDetection::OemHardwareIdLists();
    ASSERT_EQ(std::size(expected), lists.size());
    std::map<std::wstring, VendorDetection::VendorCode> owner;  // every id is in one list only
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "list " << i + 1);
        const Expected& e = expected[i];
        EXPECT_EQ(e.code, lists[i].vendorCode);
        const std::wstring text = lists[i].ids;
        const std::vector<std::wstring> ids = SplitPatternList(text);
        EXPECT_EQ(e.ids, ids.size());
        // No empty piece was dropped: one separator between each two ids.
        EXPECT_EQ(ids.size() - 1, static_cast<size_t>(std::count(text.begin(), text.end(), L'|')));
        EXPECT_EQ(e.blanks, text.find(L' ') != std::wstring::npos);

        std::map<std::wstring, int> times;
        size_t usb = 0;
        for (const std::wstring& id : ids) {
            const bool isUsb = std::regex_match(id, usbId);
            EXPECT_TRUE(isUsb || std::regex_match(id, subsystemId)) << testing::PrintToString(id);
            usb += isUsb ? 1 : 0;
            ++times[id];
        }
        EXPECT_EQ(e.usbIds, usb);
        size_t repeated = 0;
        for (const auto& [id, count] : times) {
            EXPECT_LE(count, 2) << testing::PrintToString(id);
            repeated += count == 2 ? 1 : 0;
            auto [it, inserted] = owner.emplace(id, e.code);
            EXPECT_TRUE(inserted) << testing::PrintToString(id) << " also in the list of " << it->second;
        }
        EXPECT_EQ(e.repeated, repeated);
    }
}
