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

namespace {

// The matching that the plain one replaced: each piece of the list as a case-insensitive
// regular expression, searched for in each text.
class RegexReference {
public:
    explicit RegexReference(const std::wstring& list)
    {
        for (const std::wstring& piece : SplitPatternList(list))
            m_patterns.emplace_back(piece, std::regex::ECMAScript | std::regex::icase);
    }
    bool AnyPieceOccurs(const std::vector<std::wstring>& texts) const
    {
        for (const std::wregex& pattern : m_patterns) {
            for (const std::wstring& text : texts) {
                if (std::regex_search(text, pattern))
                    return true;
            }
        }
        return false;
    }

private:
    std::vector<std::wregex> m_patterns;
};

const std::wstring kHead = L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0256&";
const std::wstring kTail = L"&REV_1000\\4&2A5B&0&0001";

// Hardware ids in which one id of a list is spoilt: one character changed, cut short at
// either end, split by another character.
std::vector<std::wstring> SpoiltIds(const std::wstring& id)
{
    std::wstring lastChanged = id;
    lastChanged.back() = lastChanged.back() == L'0' ? L'1' : L'0';
    return {
        kHead + lastChanged + kTail,
        kHead + id.substr(0, id.size() - 1),
        id.substr(1) + kTail,
        kHead + id.substr(0, 6) + L"&" + id.substr(6),
    };
}

// Hardware ids made around one id of a list: whole, at the start, in the middle, at the
// end, in other cases, after a part of itself, with letters that fold to its own, spoilt.
std::vector<std::wstring> CraftedIds(const std::wstring& id)
{
    std::wstring lower = id;
    std::wstring mixed = id;
    for (size_t i = 0; i < id.size(); ++i) {
        lower[i] = static_cast<wchar_t>(towlower(id[i]));
        if (i % 2)
            mixed[i] = lower[i];
    }
    std::wstring dottedI = id;  // capital I with a dot above, which some foldings take for i
    std::replace(dottedI.begin(), dottedI.end(), L'I', L'\u0130');
    std::wstring longS = id;  // the long s, whose capital is S
    std::replace(longS.begin(), longS.end(), L'S', L'\u017F');
    std::vector<std::wstring> ids = {
        id,
        id + kTail,
        kHead + id,
        kHead + id + kTail,
        kHead + lower + kTail,
        mixed + kTail,
        id.substr(0, id.size() - 1) + id,  // overlapping: a part of the id, then the id
        id.substr(0, id.size() / 2) + id + kTail,
        id.substr(0, 4) + id.substr(0, 4) + id.substr(4),
        dottedI,
        longS,
        L"",
    };
    for (std::wstring& spoilt : SpoiltIds(id))
        ids.push_back(std::move(spoilt));
    return ids;
}

} // namespace

TEST(PatternList, SplitAnswersAsTheRegularExpressionSplitDid)
{
    const auto regexSplit = [](const std::wstring& list) {
        static const std::wregex separator(L"\\s*\\|\\s*", std::regex::ECMAScript);
        std::vector<std::wstring> pieces;
        for (std::wsregex_token_iterator it(list.begin(), list.end(), separator, -1), end; it != end; ++it) {
            if (it->length() != 0)
                pieces.push_back(it->str());
        }
        return pieces;
    };
    std::vector<std::wstring> lists = {
        L" A|B ", L"A B | C\tD", L"A | | B", L"A |\r\n|\vB\f", L"|", L"||", L" ", L"A  x |B", L"A\u3000|\u00A0B",
        L"\u2028A|B\u2029", L"A|",
    };
    for (const VendorDetection::OemHardwareIdList& list : VendorDetection::OemHardwareIdLists())
        lists.push_back(list.ids);
    for (const std::wstring& list : lists)
        EXPECT_EQ(regexSplit(list), SplitPatternList(list)) << testing::PrintToString(list);
}

TEST(PatternList, MatchingAnswersAsACaseInsensitiveRegularExpressionSearch)
{
    for (const VendorDetection::OemHardwareIdList& list : VendorDetection::OemHardwareIdLists()) {
        SCOPED_TRACE(testing::Message() << "list of code " << list.vendorCode);
        const std::vector<std::wstring> ids = SplitPatternList(list.ids);
        std::vector<std::wstring> spoilt;
        for (const std::wstring& id : ids) {
            const RegexReference reference(id);
            for (const std::wstring& crafted : CraftedIds(id)) {
                EXPECT_EQ(reference.AnyPieceOccurs({crafted}), VendorDetection::AnyPieceOccurs(id, {crafted}))
                    << testing::PrintToString(id) << " in " << testing::PrintToString(crafted);
            }
            for (std::wstring& crafted : SpoiltIds(id))
                spoilt.push_back(std::move(crafted));
        }
        // The whole list against many ids at once: an id anywhere among them is found, and
        // spoilt ids that hold no other id of the list are not.
        const RegexReference wholeList(list.ids);
        std::vector<std::wstring> absent;
        for (const std::wstring& crafted : spoilt) {
            if (!wholeList.AnyPieceOccurs({crafted}))
                absent.push_back(crafted);
        }
        EXPECT_FALSE(absent.empty());
        EXPECT_FALSE(VendorDetection::AnyPieceOccurs(list.ids, absent));
        absent.push_back(kHead + ids.back() + kTail);
        EXPECT_TRUE(VendorDetection::AnyPieceOccurs(list.ids, absent));
        EXPECT_FALSE(VendorDetection::AnyPieceOccurs(list.ids, {}));
    }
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
