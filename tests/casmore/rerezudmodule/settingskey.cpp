#include "tests/casmore/rerezudmodule/settingskey.h"

#include "audio/apoutils/aporesolver.h"
#include "common/uniqueresource.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/apoendpoints.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace RzTest {
namespace {

bool KeyExists(const std::wstring& path)
{
    Common::UniqueHkey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

std::wstring VendorPath(const APOUtils::ApoDescriptor& apo)
{
    return L"Software\\" + apo.vendor;
}

std::wstring ProductPath(const APOUtils::ApoDescriptor& apo)
{
    return VendorPath(apo) + L"\\" + apo.name + L"\\" + kProductId;
}

} // namespace

SettingsKeyGuard::SettingsKeyGuard()
{
    Remove();
}

SettingsKeyGuard::~SettingsKeyGuard()
{
    Remove();
    for (const std::wstring& made : {m_madeName, m_madeVendor}) {
        if (!made.empty())
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, made.c_str());
    }
}

void SettingsKeyGuard::Create(int variant)
{
    const APOUtils::ApoDescriptor apo = ApoRegistration::Known(variant);
    if (m_madeVendor.empty() && !KeyExists(VendorPath(apo)))
        m_madeVendor = VendorPath(apo);
    if (m_madeName.empty() && !KeyExists(VendorPath(apo) + L"\\" + apo.name))
        m_madeName = VendorPath(apo) + L"\\" + apo.name;
    Common::UniqueHkey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, (ProductPath(apo) + L"\\QuellanSettings").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr));
}

void SettingsKeyGuard::Remove()
{
    APOUtils::APOResolver::InitKnownAPOs();
    for (const APOUtils::ApoDescriptor& apo : APOUtils::APOResolver::KnownAPOs()) {
        const std::wstring path = ProductPath(apo);
        const LSTATUS deleted = RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
        EXPECT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) << "error " << deleted;
        EXPECT_FALSE(KeyExists(path)) << "the product's settings key is still there";
    }
}

} // namespace RzTest
