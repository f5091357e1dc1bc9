#include "productinfo/findfileupward.h"

#include "tests/productinfo/testtree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kName = L"ProductInfo.dll";

struct SearchCase {
    const char* what;
    std::vector<std::wstring> files;    // relative to the tree
    std::vector<std::wstring> folders;  // relative to the tree
    std::wstring expected;              // relative; empty: nothing found
};

TEST(FindFileUpward, FindsTheNearestRegularFileOnTheWayUp)
{
    const std::vector<SearchCase> cases = {
        {"beside", {L"a\\b\\c\\ProductInfo.dll"}, {}, L"a\\b\\c\\ProductInfo.dll"},
        {"two folders up", {L"a\\ProductInfo.dll"}, {}, L"a\\ProductInfo.dll"},
        {"nearest wins", {L"a\\ProductInfo.dll", L"a\\b\\ProductInfo.dll"}, {}, L"a\\b\\ProductInfo.dll"},
        {"a folder of that name is passed over",
         {L"a\\ProductInfo.dll"},
         {L"a\\b\\c\\ProductInfo.dll", L"a\\b\\ProductInfo.dll"},
         L"a\\ProductInfo.dll"},
        {"only folders of that name", {}, {L"a\\b\\c\\ProductInfo.dll", L"ProductInfo.dll"}, L""},
        {"nowhere up to the root", {L"a\\b\\c\\d\\ProductInfo.dll", L"a\\b\\c\\other.dll"}, {}, L""},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        RzTest::TestTree tree;
        tree.MakeFolder(L"a\\b\\c");
        for (const auto& f : c.files)
            tree.Write(f, "x");
        for (const auto& d : c.folders)
            tree.MakeFolder(d);
        const std::wstring expected = c.expected.empty() ? L"" : tree.Path(c.expected);
        EXPECT_EQ(expected, Torvane::FindFileUpward(tree.Path(L"a\\b\\c"), kName));
        // A folder given with its final separator is the same folder.
        EXPECT_EQ(expected, Torvane::FindFileUpward(tree.Path(L"a\\b\\c\\"), kName));
    }
}

TEST(FindFileUpward, RelativeFolderDoesNotSearchTheCurrentDirectory)
{
    RzTest::TestTree tree;
    tree.Write(L"ProductInfo.dll", "x");
    tree.MakeFolder(L"sub");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(tree.Path(L"").c_str()));
    const std::wstring fromDot = Torvane::FindFileUpward(L".", kName);
    const std::wstring fromSub = Torvane::FindFileUpward(L"sub", kName);
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(L"", fromDot);
    EXPECT_EQ(L"", fromSub);
}

} // namespace
