#include "casmore/rerezudmodule/rerezudmodulelib/source/infcount.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const std::wstring kFolder = L"C:\\Windows\\INF\\";

// Adds entries to the real INF folder and removes them again, leftovers of an earlier run
// included.
class CountInfFiles : public testing::Test {
protected:
    const std::vector<std::wstring> files = {
        L"rzinftest1.inf",     L"rzinftest2.inf_loc", L"rzinftest3.inf.bak", L"RZINFTEST4.INF",
        L"rzinftest5.pnf",     L"rzinftest6.INF",     L".inf",
    };
    const std::wstring dir = L"rzinftest7.inf";
    const std::wstring nested = dir + L"\\rzinftest8.inf";

    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    void Clean()
    {
        DeleteFileW((kFolder + nested).c_str());
        RemoveDirectoryW((kFolder + dir).c_str());
        for (const auto& f : files)
            DeleteFileW((kFolder + f).c_str());
        for (const auto& f : files)
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((kFolder + f).c_str())) << "still there";
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((kFolder + dir).c_str())) << "still there";
    }

    static void Touch(const std::wstring& name)
    {
        HANDLE h = CreateFileW((kFolder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
        CloseHandle(h);
    }
};

} // namespace

TEST_F(CountInfFiles, CountsRegularFilesWhoseNameHoldsDotInf)
{
    const int64_t before = Rerezud::CountInfFiles();
    EXPECT_GE(before, 0);
    for (const auto& f : files)
        Touch(f);
    ASSERT_TRUE(CreateDirectoryW((kFolder + dir).c_str(), nullptr));
    Touch(nested);
    // rzinftest1.inf, rzinftest2.inf_loc and rzinftest3.inf.bak count; upper-case names,
    // .pnf, ".inf" alone, a folder and what lies inside it do not.
    EXPECT_EQ(before + 3, Rerezud::CountInfFiles());
    Clean();
    EXPECT_EQ(before, Rerezud::CountInfFiles());
}
