#pragma once

#include "common/uniqueresource.h"
#include "daemon/imodule.h"

#include <windows.h>

#include <string>

namespace RzTest {

// The shipped library, loaded from a folder as the host service loads it, and its module
// as CreateModule gives it. Unloaded on destruction unless Unload ran.
class ShippedLibrary {
public:
    // folder ends with a separator. Module() is null when the library cannot be loaded or
    // gives no module.
    explicit ShippedLibrary(const std::wstring& folder);
    ShippedLibrary(const ShippedLibrary&) = delete;
    ShippedLibrary& operator=(const ShippedLibrary&) = delete;

    HMODULE Handle() const { return m_library.Get(); }
    Daemon::IModule* Module() const { return m_module; }
    // FreeLibrary; the module is gone afterwards.
    void Unload();
    // Whether a library of the shipped library's name is loaded in the process.
    static bool Loaded();

private:
    Common::UniqueHmodule m_library;
    Daemon::IModule* m_module = nullptr;
};

} // namespace RzTest
