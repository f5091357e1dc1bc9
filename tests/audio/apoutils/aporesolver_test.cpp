#include "audio/apoutils/aporesolver.h"

#include "common/guid.h"
#include "common/uniqueresource.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

using APOUtils::APOResolver;
using APOUtils::ApoDescriptor;

namespace {

constexpr wchar_t kParentPath[] = L"AudioEngine";
constexpr wchar_t kApoPath[] = L"AudioEngine\\AudioProcessingObjects";

bool KeyExists(const std::wstring& path)
{
    Common::UniqueHkey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

// Registrations of the known generations' classes in the prefix's registry. Clears them
// before and after each test, and removes the parent keys when the test made them.
class ApoRegistry : public testing::Test {
protected:
    void SetUp() override
    {
        APOResolver::InitKnownAPOs();
        known = APOResolver::KnownAPOs();
        ASSERT_EQ(2u, known.size());
        hadParent = KeyExists(kParentPath);
        hadApoKey = KeyExists(kApoPath);
        RemoveRegistrations();
    }

    void TearDown() override
    {
        RemoveRegistrations();
        if (!hadApoKey)
            RegDeleteKeyW(HKEY_CLASSES_ROOT, kApoPath);
        if (!hadParent)
            RegDeleteKeyW(HKEY_CLASSES_ROOT, kParentPath);
    }

    static std::wstring PathOf(const std::wstring& classId) { return std::wstring(kApoPath) + L"\\" + classId; }

    void RemoveRegistrations()
    {
        for (const ApoDescriptor& apo : known) {
            for (const std::wstring& id : apo.classIds) {
                if (id == APOUtils::kNoApoClassId)
                    continue;
                RegDeleteTreeW(HKEY_CLASSES_ROOT, PathOf(id).c_str());
                // The key whose access list refuses reading has no subkeys; deleting
                // it needs DELETE only.
                RegDeleteKeyW(HKEY_CLASSES_ROOT, PathOf(id).c_str());
                // A value of that name (the malformed registration) goes too.
                Common::UniqueHkey parent;
                if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kApoPath, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, parent.Put()) ==
                    ERROR_SUCCESS) {
                    RegDeleteValueW(parent.Get(), id.c_str());
                    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(parent.Get(), id.c_str(), nullptr, nullptr,
                                                                     nullptr, nullptr));
                }
                Common::UniqueHkey left;
                EXPECT_EQ(ERROR_FILE_NOT_FOUND,
                          RegOpenKeyExW(HKEY_CLASSES_ROOT, PathOf(id).c_str(), 0, KEY_QUERY_VALUE, left.Put()))
                    << "the registration of a known class is still there";
            }
        }
    }

    // Registers a class the way an APO does: a key named by its class id with a few values.
    void Register(const std::wstring& classId, bool withValues = true)
    {
        Common::UniqueHkey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, PathOf(classId).c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, key.Put(), nullptr));
        if (withValues) {
            const wchar_t name[] = L"Quellan effect";
            ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.Get(), L"FriendlyName", 0, REG_SZ,
                                                    reinterpret_cast<const BYTE*>(name), sizeof(name)));
        }
    }

    void RegisterGeneration(int index) { Register(known[index].classIds[APOUtils::kRenderStreamEffect]); }

    void Unregister(const std::wstring& classId)
    {
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CLASSES_ROOT, PathOf(classId).c_str()));
    }

    std::vector<ApoDescriptor> known;
    bool hadParent = false;
    bool hadApoKey = false;
};

ApoDescriptor Sentinel()
{
    ApoDescriptor d;
    d.name = L"untouched";
    d.variantIndex = 7;
    return d;
}

} // namespace

namespace APOUtils {
void PrintTo(const ApoDescriptor& d, std::ostream* os)
{
    *os << "{" << testing::PrintToString(d.vendor) << ", " << testing::PrintToString(d.name) << ", "
        << d.variantIndex << "}";
}
} // namespace APOUtils

TEST(KnownApos, HoldBothGenerationsWithTheirClassIdLayout)
{
    EXPECT_TRUE(APOResolver::KnownAPOs().empty());
    APOResolver::InitKnownAPOs();
    APOResolver::InitKnownAPOs();
    std::vector<ApoDescriptor> known = APOResolver::KnownAPOs();
    ASSERT_EQ(2u, known.size());

    const ApoDescriptor& v3 = known[0];
    const ApoDescriptor& apo4 = known[1];
    EXPECT_EQ(L"Quellan", v3.vendor);
    EXPECT_EQ(L"QuellanV3", v3.name);
    EXPECT_EQ(0, v3.variantIndex);
    EXPECT_EQ(L"Quellan", apo4.vendor);
    EXPECT_EQ(L"QuellanAPO4", apo4.name);
    EXPECT_EQ(1, apo4.variantIndex);

    const std::wstring zero = APOUtils::kNoApoClassId;
    // First generation: the same stream and mode effects on render and capture, nothing else.
    EXPECT_EQ(v3.classIds[0], v3.classIds[3]);
    EXPECT_EQ(v3.classIds[1], v3.classIds[4]);
    for (int i : {2, 5, 6, 7})
        EXPECT_EQ(zero, v3.classIds[i]) << i;
    // Second generation: offload pair repeats the stream and mode effects; no capture mode
    // or endpoint effect.
    EXPECT_EQ(apo4.classIds[0], apo4.classIds[6]);
    EXPECT_EQ(apo4.classIds[1], apo4.classIds[7]);
    EXPECT_EQ(zero, apo4.classIds[4]);
    EXPECT_EQ(zero, apo4.classIds[5]);

    std::set<std::wstring> distinct;
    for (const ApoDescriptor& apo : known) {
        for (const std::wstring& id : apo.classIds) {
            ASSERT_EQ(38u, id.size()) << id;
            EXPECT_EQ(L'{', id.front());
            EXPECT_EQ(L'}', id.back());
            ::GUID guid;
            EXPECT_EQ(0, Common::GUID::StringToGuid(id.c_str(), guid)) << id;
            wchar_t text[Common::GUID::kTextSize];
            ASSERT_EQ(0, Common::GUID::ToString(guid, text, Common::GUID::kTextSize));
            EXPECT_EQ(id, text) << "class ids are written in the braced upper-case form";
            if (id != zero)
                distinct.insert(id);
        }
    }
    EXPECT_EQ(6u, distinct.size());
}

TEST(KnownApos, LookupBeforeInitialisationFindsNothing)
{
    RzTest::LogCapture log;
    ApoDescriptor out = Sentinel();
    EXPECT_EQ(3, APOResolver::GetSystemAPO(out));
    EXPECT_EQ(Sentinel(), out);
}

TEST_F(ApoRegistry, PicksTheNewestRegisteredGenerationOnEveryCall)
{
    struct Case {
        bool v3, apo4;
        const wchar_t* expectedName;
        int32_t expectedIndex;
    };
    const Case cases[] = {
        {true, false, L"QuellanV3", 0},
        {true, true, L"QuellanAPO4", 1},
        {false, true, L"QuellanAPO4", 1},
    };
    // Registering and removing between calls changes the next answer: nothing is cached.
    for (const Case& c : cases) {
        RemoveRegistrations();
        if (c.v3)
            RegisterGeneration(0);
        if (c.apo4)
            RegisterGeneration(1);
        ApoDescriptor out;
        RzTest::LogCapture log;
        ASSERT_EQ(0, APOResolver::GetSystemAPO(out)) << c.v3 << c.apo4;
        EXPECT_EQ(c.expectedName, out.name);
        EXPECT_EQ(c.expectedIndex, out.variantIndex);
        EXPECT_EQ(known[c.expectedIndex], out);
        EXPECT_TRUE(log.Texts().empty());
    }
}

TEST_F(ApoRegistry, NeitherRegisteredIsReportedOnceByTheInstalledLookup)
{
    RzTest::LogCapture log;
    ApoDescriptor out = Sentinel();
    EXPECT_EQ(3, APOResolver::GetSystemAPO(out));
    EXPECT_EQ(Sentinel(), out);
    EXPECT_EQ(
        std::vector<std::wstring>{L"Error 3 in function APOUtils::APOResolver::GetInstalledAPOs: No APO available"},
        log.Texts());
}

TEST_F(ApoRegistry, OnlyTheRenderStreamEffectRegistrationCounts)
{
    // Every other class of both generations registered, the probed ones not.
    for (const ApoDescriptor& apo : known)
        for (int i = 1; i < APOUtils::kApoClassIdCount; ++i)
            if (apo.classIds[i] != APOUtils::kNoApoClassId && apo.classIds[i] != apo.classIds[0])
                Register(apo.classIds[i]);
    RzTest::LogCapture log;
    ApoDescriptor out;
    EXPECT_EQ(3, APOResolver::GetSystemAPO(out));
}

TEST_F(ApoRegistry, RegistrationWithoutValuesCountsAndValueInPlaceOfKeyDoesNot)
{
    // Only the key is probed: an empty key is an installed generation.
    Register(known[0].classIds[0], false);
    // A value named by the class id is no registration.
    Common::UniqueHkey parent;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, kApoPath, 0, KEY_SET_VALUE, parent.Put()));
    const wchar_t junk[] = L"not a key";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(parent.Get(), known[1].classIds[0].c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(junk), sizeof(junk)));
    std::map<int32_t, ApoDescriptor> installed;
    EXPECT_EQ(0, APOResolver::GetInstalledAPOs(installed));
    ASSERT_EQ(1u, installed.size());
    EXPECT_EQ(known[0], installed[0]);
}

TEST_F(ApoRegistry, KeyThatCannotBeOpenedCountsAsNotInstalled)
{
    RegisterGeneration(0);
    RegisterGeneration(1);
    // Nobody may query the newer generation's key: only reading its access list and
    // deleting it stay allowed, so the test can clean up.
    {
        Common::UniqueHkey key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CLASSES_ROOT, PathOf(known[1].classIds[0]).c_str(), 0,
                                               WRITE_DAC, key.Put()));
        PSECURITY_DESCRIPTOR sd = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;SDRC;;;WD)", SDDL_REVISION_1, &sd,
                                                                         nullptr));
        Common::UniqueHlocal owner(sd);
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, sd));
    }
    Common::UniqueHkey probe;
    LONG denied = RegOpenKeyExW(HKEY_CLASSES_ROOT, PathOf(known[1].classIds[0]).c_str(), 0, KEY_QUERY_VALUE,
                                probe.Put());
    if (denied != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "this prefix does not enforce registry access lists (" << denied << ")";

    RzTest::LogCapture log;
    ApoDescriptor out;
    EXPECT_EQ(0, APOResolver::GetSystemAPO(out));
    EXPECT_EQ(L"QuellanV3", out.name);
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(ApoRegistry, InstalledLookupFillsTheCallersMap)
{
    RegisterGeneration(1);
    std::map<int32_t, ApoDescriptor> installed;
    installed[1] = Sentinel();  // replaced
    installed[5] = Sentinel();  // kept
    EXPECT_EQ(0, APOResolver::GetInstalledAPOs(installed));
    ASSERT_EQ(2u, installed.size());
    EXPECT_EQ(known[1], installed[1]);
    EXPECT_EQ(Sentinel(), installed[5]);

    // An entry the caller brought is enough for success; nothing is reported.
    RemoveRegistrations();
    RzTest::LogCapture log;
    std::map<int32_t, ApoDescriptor> prefilled{{5, Sentinel()}};
    EXPECT_EQ(0, APOResolver::GetInstalledAPOs(prefilled));
    EXPECT_EQ(1u, prefilled.size());
    EXPECT_TRUE(log.Texts().empty());
}
