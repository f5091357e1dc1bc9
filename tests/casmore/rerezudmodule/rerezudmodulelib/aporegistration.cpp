#include "tests/casmore/rerezudmodule/rerezudmodulelib/aporegistration.h"

#include "audio/apoutils/aporesolver.h"
#include "common/uniqueresource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace RzTest {

namespace {

constexpr wchar_t kParentPath[] = L"AudioEngine";
constexpr wchar_t kApoPath[] = L"AudioEngine\\AudioProcessingObjects";

bool KeyExists(const wchar_t* path)
{
    Common::UniqueHkey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::wstring PathOf(const std::wstring& classId)
{
    return std::wstring(kApoPath) + L"\\" + classId;
}

} // namespace

APOUtils::ApoDescriptor ApoRegistration::Known(int variant)
{
    APOUtils::APOResolver::InitKnownAPOs();
    for (const auto& apo : APOUtils::APOResolver::KnownAPOs()) {
        if (apo.variantIndex == variant)
            return apo;
    }
    ADD_FAILURE() << "no known APO generation " << variant;
    return {};
}

ApoRegistration::ApoRegistration(std::initializer_list<int> variants)
    : m_hadParent(KeyExists(kParentPath)), m_hadApoKey(KeyExists(kApoPath))
{
    RemoveAll();
    for (int variant : variants) {
        Common::UniqueHkey key;
        std::wstring path = PathOf(Known(variant).classIds[APOUtils::kRenderStreamEffect]);
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key.Put(), nullptr));
    }
}

ApoRegistration::~ApoRegistration()
{
    RemoveAll();
    if (!m_hadApoKey)
        RegDeleteKeyW(HKEY_CLASSES_ROOT, kApoPath);
    if (!m_hadParent)
        RegDeleteKeyW(HKEY_CLASSES_ROOT, kParentPath);
    EXPECT_EQ(m_hadApoKey, KeyExists(kApoPath)) << "the registrations' key is not as it was";
}

void ApoRegistration::RemoveAll()
{
    APOUtils::APOResolver::InitKnownAPOs();
    for (const auto& apo : APOUtils::APOResolver::KnownAPOs()) {
        for (const std::wstring& id : apo.classIds) {
            if (id == APOUtils::kNoApoClassId)
                continue;
            RegDeleteTreeW(HKEY_CLASSES_ROOT, PathOf(id).c_str());
            EXPECT_FALSE(KeyExists(PathOf(id).c_str())) << "the registration of a known class is still there";
        }
    }
}

} // namespace RzTest
