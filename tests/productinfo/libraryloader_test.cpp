#include "productinfo/libraryloader.h"

#include "tests/productinfo/doubles.h"
#include "tests/productinfo/testtree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const wchar_t* kName = L"ProductInfo.dll";

bool IsLoaded(const std::wstring& path)
{
    return GetModuleHandleW(path.c_str()) != nullptr;
}

TEST(CLibraryLoader, LoadsEachPathOnceAndFreesItWhenDestroyed)
{
    RzTest::TestTree tree;
    const std::wstring found = tree.CopyIn(RzTest::PlainProductInfo(), L"a\\ProductInfo.dll");
    tree.MakeFolder(L"a\\b\\c");
    auto loader = std::make_unique<Torvane::CLibraryLoader>();

    HMODULE first = loader->LoadFromDirectoryUpward(kName, tree.Path(L"a\\b\\c\\module.dll"));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(GetModuleHandleW(found.c_str()), first);
    EXPECT_EQ(first, loader->LoadFromDirectoryUpward(kName, tree.Path(L"a\\b\\c\\module.dll")));
    EXPECT_EQ(first, loader->LoadFromDirectoryUpward(kName, tree.Path(L"a\\b\\other.dll")));

    // Three answers, one reference: freeing it once unloads the library.
    loader.reset();
    EXPECT_FALSE(IsLoaded(found));
}

TEST(CLibraryLoader, ConcurrentLoadsShareOneReference)
{
    RzTest::TestTree tree;
    const std::wstring found = tree.CopyIn(RzTest::PlainProductInfo(), L"ProductInfo.dll");
    const std::wstring module = tree.Path(L"a\\module.dll");
    tree.MakeFolder(L"a");
    auto loader = std::make_unique<Torvane::CLibraryLoader>();

    constexpr int kThreads = 16;
    std::vector<HMODULE> handles(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                handles[t] = loader->LoadFromDirectoryUpward(kName, module);
        });
    for (auto& th : threads)
        th.join();

    ASSERT_NE(nullptr, handles[0]);
    for (HMODULE h : handles)
        EXPECT_EQ(handles[0], h);
    loader.reset();
    EXPECT_FALSE(IsLoaded(found));
}

TEST(CLibraryLoader, NothingFoundOrNoAbsoluteFolderGivesNull)
{
    RzTest::TestTree tree;
    tree.MakeFolder(L"a");
    tree.CopyIn(RzTest::PlainProductInfo(), L"ProductInfo.dll");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(tree.Path(L"").c_str()));

    Torvane::CLibraryLoader loader;
    // Relative to the current directory, which holds the library: still not looked in.
    EXPECT_EQ(nullptr, loader.LoadFromDirectoryUpward(kName, L"module.dll"));
    EXPECT_EQ(nullptr, loader.LoadFromDirectoryUpward(kName, L"a\\module.dll"));
    EXPECT_EQ(nullptr, loader.LoadFromDirectoryUpward(L"Absent.dll", tree.Path(L"a\\module.dll")));
    EXPECT_EQ(nullptr, loader.LoadFromDirectoryUpward(nullptr, tree.Path(L"a\\module.dll")));
    SetCurrentDirectoryW(previous);
}

// A library's own imports come from its folder or the system folder only: a copy of the
// dependency in the current directory or on PATH is not used, and the failed load is
// tried again, search included, on the next call.
TEST(CLibraryLoader, DependenciesComeOnlyFromTheLibraryFolderAndTryAgainAfterAFailure)
{
    RzTest::TestTree tree;
    tree.CopyIn(RzTest::ProductInfoNeedingDependency(), L"lib\\ProductInfo.dll");
    tree.MakeFolder(L"lib\\sub");
    tree.CopyIn(RzTest::ProductInfoDependency(), L"cwd\\productinfodep.dll");
    tree.CopyIn(RzTest::ProductInfoDependency(), L"onpath\\productinfodep.dll");

    wchar_t previousDirectory[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previousDirectory);
    std::vector<wchar_t> previousPath(32768);
    previousPath.resize(GetEnvironmentVariableW(L"PATH", previousPath.data(), 32768));
    const std::wstring oldPath(previousPath.begin(), previousPath.end());
    ASSERT_TRUE(SetCurrentDirectoryW(tree.Path(L"cwd").c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (tree.Path(L"onpath") + L";" + oldPath).c_str()));

    Torvane::CLibraryLoader loader;
    const std::wstring module = tree.Path(L"lib\\sub\\module.dll");
    EXPECT_EQ(nullptr, loader.LoadFromDirectoryUpward(kName, module));
    EXPECT_EQ(nullptr, GetModuleHandleW(L"productinfodep.dll"));

    SetCurrentDirectoryW(previousDirectory);
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());

    const std::wstring dependency = tree.CopyIn(RzTest::ProductInfoDependency(), L"lib\\productinfodep.dll");
    HMODULE library = loader.LoadFromDirectoryUpward(kName, module);
    EXPECT_NE(nullptr, library);
    EXPECT_NE(nullptr, GetModuleHandleW(dependency.c_str()));
}

// A loader that refuses its first call as a system without the newer search flags would,
// and passes the others on; it records every call.
struct LoadCall {
    std::wstring path;
    DWORD flags;
};
std::vector<LoadCall> g_loadCalls;
DWORD g_firstCallError = 0;

HMODULE WINAPI RefuseFirstLoad(const wchar_t* path, HANDLE file, DWORD flags)
{
    g_loadCalls.push_back({path, flags});
    if (g_loadCalls.size() == 1) {
        SetLastError(g_firstCallError);
        return nullptr;
    }
    return LoadLibraryExW(path, file, flags);
}

// Only the refusal of the search flags themselves brings the older search in; the library's
// own folder still comes first for its imports.
TEST(CLibraryLoader, SystemWithoutTheSearchFlagsLoadsWithTheAlteredSearch)
{
    struct Case {
        DWORD firstError;
        bool loaded;
    };
    for (const Case& c : {Case{ERROR_INVALID_PARAMETER, true}, Case{ERROR_MOD_NOT_FOUND, false}}) {
        SCOPED_TRACE(c.firstError);
        RzTest::TestTree tree;
        const std::wstring found = tree.CopyIn(RzTest::ProductInfoNeedingDependency(), L"lib\\ProductInfo.dll");
        const std::wstring dependency = tree.CopyIn(RzTest::ProductInfoDependency(), L"lib\\productinfodep.dll");
        g_loadCalls.clear();
        g_firstCallError = c.firstError;
        const Torvane::LoadLibraryExFunction previous = Torvane::SetLoadLibraryExFunction(&RefuseFirstLoad);
        auto loader = std::make_unique<Torvane::CLibraryLoader>();
        HMODULE library = loader->LoadFromDirectoryUpward(kName, tree.Path(L"lib\\module.dll"));
        Torvane::SetLoadLibraryExFunction(previous);

        ASSERT_EQ(c.loaded ? 2u : 1u, g_loadCalls.size());
        EXPECT_EQ(found, g_loadCalls[0].path);
        EXPECT_EQ(static_cast<DWORD>(LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32),
                  g_loadCalls[0].flags);
        if (c.loaded) {
            EXPECT_EQ(found, g_loadCalls[1].path);
            EXPECT_EQ(static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH), g_loadCalls[1].flags);
            EXPECT_EQ(GetModuleHandleW(found.c_str()), library);
            EXPECT_NE(nullptr, GetModuleHandleW(dependency.c_str()));
        } else {
            EXPECT_EQ(nullptr, library);
        }
        loader.reset();
        EXPECT_FALSE(IsLoaded(found));
    }
}

} // namespace
