#include "casmore/rerezudmodule/rerezudmodulelib/source/libraryfolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(LibraryFolderOf, KeepsDriveAndFolderWithTheSeparator)
{
    struct Case {
        std::wstring path;
        std::wstring folder;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Quellan\\RerezudDaemonModule.dll", L"C:\\Program Files\\Quellan\\"},
        {L"Z:\\build\\lib.dll", L"Z:\\build\\"},
        {L"\\\\server\\share\\lib.dll", L"\\\\server\\share\\"},
        {L"C:/mixed\\seps/lib.dll", L"C:/mixed\\seps/"},
        {L"lib.dll", L""},
        {L"C:lib.dll", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.folder, Rerezud::LibraryFolderOf(c.path)) << c.path;
}

// A folder that does not fit is refused whole, never cut to a shorter (other) folder.
TEST(LibraryFolderOf, RefusesAFolderLongerThanItsLimit)
{
    auto folderOfLength = [](size_t length) {
        std::wstring folder = L"C:\\";
        while (folder.size() < length - 1)
            folder += L'a';
        return folder + L'\\';
    };
    const std::wstring longest = folderOfLength(Rerezud::kMaxLibraryFolderLength);
    ASSERT_EQ(257u, longest.size());
    EXPECT_EQ(longest, Rerezud::LibraryFolderOf(longest + L"x.dll"));

    const std::wstring tooLong = folderOfLength(Rerezud::kMaxLibraryFolderLength + 1);
    EXPECT_EQ(L"", Rerezud::LibraryFolderOf(tooLong + L"x.dll"));
    EXPECT_EQ(L"", Rerezud::LibraryFolderOf(tooLong + L"sub\\x.dll"));
}
