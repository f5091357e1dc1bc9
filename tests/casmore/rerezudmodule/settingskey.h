#pragma once

#include <string>

namespace RzTest {

// The product's settings key, "QuellanSettings" below the product's key
// HKEY_LOCAL_MACHINE\Software\<vendor>\<name>\<product id> (kProductId), whose presence
// changes the module's marker identity. Absent for the guard's lifetime unless the test
// makes it: the product's key of every known APO generation is removed when the guard is
// made and when it goes, and checked gone both times; so is what Create made above it.
// The key is shared by the prefix: tests that hold one take the registry-product-settings
// lock.
class SettingsKeyGuard {
public:
    SettingsKeyGuard();
    ~SettingsKeyGuard();
    SettingsKeyGuard(const SettingsKeyGuard&) = delete;
    SettingsKeyGuard& operator=(const SettingsKeyGuard&) = delete;

    // Makes the key below the given generation's vendor and name (by variant index, as
    // ApoRegistration); fails the test when it cannot.
    void Create(int variant);

private:
    void Remove();
    std::wstring m_madeVendor;  // keys that Create made on the way, removed when empty
    std::wstring m_madeName;
};

} // namespace RzTest
