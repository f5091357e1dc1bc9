#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"

#include "common/format.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

const std::wstring kGrantReport = L"Error 2 in function `anonymous-namespace'::GrantAuthenticatedUserPermissionsOnDirectory: "
                                  L"AddAnyPackagesPermissionsOnDirectory raised error ";

// What the grant asked the platform for, and what the fake calls answer.
struct FakeSecurity {
    DWORD getResult = ERROR_SUCCESS;
    DWORD mergeResult = ERROR_SUCCESS;
    DWORD setResult = ERROR_SUCCESS;
    const wchar_t* currentList = L"D:(A;OICI;FA;;;SY)(A;;0x1200a9;;;AU)";
    int setCalls = 0;
    std::wstring written;  // the list handed to SetSecurityInfo, as SDDL
};
FakeSecurity g_fake;

DWORD WINAPI FakeGetSecurityInfo(HANDLE, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID*, PSID*, PACL* dacl,
                                 PACL*, PSECURITY_DESCRIPTOR* descriptor)
{
    EXPECT_EQ(SE_FILE_OBJECT, type);
    EXPECT_EQ(static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION), info);
    if (g_fake.getResult != ERROR_SUCCESS)
        return g_fake.getResult;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(g_fake.currentList, SDDL_REVISION_1, descriptor, nullptr);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
    return ERROR_SUCCESS;
}

DWORD WINAPI FakeSetEntriesInAcl(ULONG count, PEXPLICIT_ACCESSW entries, PACL current, PACL* merged)
{
    if (g_fake.mergeResult != ERROR_SUCCESS)
        return g_fake.mergeResult;
    return SetEntriesInAclW(count, entries, current, merged);
}

DWORD WINAPI FakeSetSecurityInfo(HANDLE, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID, PSID, PACL dacl, PACL)
{
    EXPECT_EQ(SE_FILE_OBJECT, type);
    EXPECT_EQ(static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION), info);
    ++g_fake.setCalls;
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
    wchar_t* text = nullptr;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(&descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        g_fake.written = text;
        LocalFree(text);
    }
    return g_fake.setResult;
}

FolderSecurityCalls FakeCalls()
{
    FolderSecurityCalls calls;
    calls.getSecurityInfo = FakeGetSecurityInfo;
    calls.setEntriesInAcl = FakeSetEntriesInAcl;
    calls.setSecurityInfo = FakeSetSecurityInfo;
    return calls;
}

// The entries of an SDDL access list, in order of text: the platform orders them its own way.
std::multiset<std::wstring> Entries(const std::wstring& sddl)
{
    std::multiset<std::wstring> entries;
    for (size_t open = sddl.find(L'('); open != std::wstring::npos; open = sddl.find(L'(', open + 1))
        entries.insert(sddl.substr(open, sddl.find(L')', open) - open + 1));
    return entries;
}

// A folder of this process's own for the grant.
class GrantTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_fake = FakeSecurity();
        wchar_t name[64];
        Common::FormatBounded(name, 64, L"C:\\ProgramData\\RzGrantTest-%lu\\", GetCurrentProcessId());
        folder = name;
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(std::filesystem::create_directory(folder)) << "a folder of an earlier run is still there";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        EXPECT_FALSE(std::filesystem::exists(folder));
    }

    std::wstring folder;
};

} // namespace

TEST(EnsureDataFolder, CreatesOneMissingFolderAndFailsOtherwise)
{
    const std::wstring base = L"C:\\ProgramData\\RzEnsureTest-" + std::to_wstring(GetCurrentProcessId());
    std::filesystem::remove_all(base);
    ASSERT_FALSE(std::filesystem::exists(base));
    EnsureDataFolder(base + L"\\");
    EXPECT_TRUE(std::filesystem::is_directory(base));
    EnsureDataFolder(base + L"\\");  // exists: nothing to do
    EXPECT_THROW(EnsureDataFolder(base + L"\\missing\\deeper\\"), std::filesystem::filesystem_error);
    RzTest::WriteBytes(base + L"\\file", "x");
    EXPECT_THROW(EnsureDataFolder(base + L"\\file\\"), std::filesystem::filesystem_error);
    EXPECT_THROW(EnsureDataFolder(L""), std::filesystem::filesystem_error);
    std::filesystem::remove_all(base);
    EXPECT_FALSE(std::filesystem::exists(base));
}

TEST(GetDataFolder, GivesTheProductFolderInProgramDataAndCreatesIt)
{
    RzTest::DataFolderGuard guard;
    RzTest::LogCapture log;
    std::wstring folder = L"previous";
    GetDataFolder(folder);
    EXPECT_EQ(guard.Folder(), folder);
    EXPECT_EQ(L"\\Quellan\\", folder.substr(folder.size() - 9));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    GetDataFolder(folder);  // existing folder: granted again
    EXPECT_EQ(guard.Folder(), folder);
    EXPECT_TRUE(log.Texts().empty());
}

TEST(GetDataFolder, AFileInThePlaceOfTheFolderThrows)
{
    RzTest::DataFolderGuard guard;
    const std::wstring name = guard.Folder().substr(0, guard.Folder().size() - 1);
    RzTest::WriteBytes(name, "not a folder");
    std::wstring folder;
    EXPECT_THROW(GetDataFolder(folder), std::filesystem::filesystem_error);
    std::filesystem::remove(name);
}

TEST_F(GrantTest, MergesFullAccessForAuthenticatedUsersAndKeepsTheRest)
{
    RzTest::LogCapture log;
    GrantAuthenticatedUserPermissionsOnDirectory(folder, FakeCalls());
    EXPECT_EQ(1, g_fake.setCalls);
    // Authenticated Users' explicit entry is replaced; files and sub-folders inherit the new one.
    EXPECT_EQ(Entries(L"D:(A;OICI;FA;;;SY)(A;OICI;GA;;;AU)"), Entries(g_fake.written)) << g_fake.written;
    EXPECT_TRUE(log.Texts().empty());

    g_fake = FakeSecurity();
    g_fake.currentList = L"D:(D;;FA;;;BG)(A;;FR;;;WD)";
    GrantAuthenticatedUserPermissionsOnDirectory(folder, FakeCalls());
    EXPECT_EQ(Entries(L"D:(D;;FA;;;BG)(A;;FR;;;WD)(A;OICI;GA;;;AU)"), Entries(g_fake.written)) << g_fake.written;
}

TEST_F(GrantTest, EachFailureIsReportedOnceAndWritesNothingMore)
{
    const struct {
        DWORD get, merge, set;
        int setCalls;
        const wchar_t* error;
    } cases[] = {
        {ERROR_ACCESS_DENIED, 0, 0, 0, L"5: "},
        {0, ERROR_INVALID_PARAMETER, 0, 0, L"87: "},
        {0, 0, ERROR_ACCESS_DENIED, 1, L"5: "},
    };
    for (const auto& c : cases) {
        g_fake = FakeSecurity();
        g_fake.getResult = c.get;
        g_fake.mergeResult = c.merge;
        g_fake.setResult = c.set;
        RzTest::LogCapture log;
        GrantAuthenticatedUserPermissionsOnDirectory(folder, FakeCalls());
        EXPECT_EQ(c.setCalls, g_fake.setCalls);
        ASSERT_EQ(1u, log.Texts().size());
        EXPECT_EQ(0u, log.Texts()[0].find(kGrantReport + c.error)) << log.Texts()[0];
    }
}

TEST_F(GrantTest, MissingFolderIsReported)
{
    RzTest::LogCapture log;
    GrantAuthenticatedUserPermissionsOnDirectory(folder + L"missing\\", FakeCalls());
    EXPECT_EQ(0, g_fake.setCalls);
    ASSERT_EQ(1u, log.Texts().size());
    EXPECT_EQ(0u, log.Texts()[0].find(kGrantReport + L"2: ")) << log.Texts()[0];
}
