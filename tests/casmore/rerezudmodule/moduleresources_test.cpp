#include "tests/support/programfolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// The shipped library carries the device profiles itself: they reach it from the module
// library as resources, which a static library would silently drop.
namespace {

std::string Profile(HMODULE module, int id)
{
    HRSRC info = FindResourceExW(module, L"QSX", MAKEINTRESOURCEW(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (info == nullptr)
        return {};
    return std::string(static_cast<const char*>(LockResource(LoadResource(module, info))), SizeofResource(module, info));
}

TEST(ModuleResources, LibraryHoldsBothDeviceProfiles)
{
    const std::wstring library = RzTest::ProgramFolder() + L"RerezudDaemonModule.dll";
    HMODULE module =
        LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(nullptr, module) << GetLastError();
    for (int id : {108, 109}) {
        const std::string shipped = Profile(module, id);
        EXPECT_GT(shipped.size(), 20000u) << id;
        EXPECT_EQ(Profile(GetModuleHandleW(nullptr), id), shipped) << id;  // this program links the same
    }
    FreeLibrary(module);
}

} // namespace
