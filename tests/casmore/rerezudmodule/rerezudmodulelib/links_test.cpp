#include "casmore/rerezudmodule/rerezudmodulelib/source/datafolder.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

// The links come from a set-up step on the Linux side (plant-links.sh): Windows code
// cannot make them under Wine.
namespace {

const std::wstring kRoot = L"C:\\rzlinks\\";
const std::string kVictim = "VICTIM:speaker\r\n";

bool Planted()
{
    const DWORD link = GetFileAttributesW((kRoot + L"folderlink").c_str());
    return link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           RzTest::Exists(kRoot + L"hard\\render.txt") && RzTest::Exists(kRoot + L"hardcopy\\render.txt_copy.txt") &&
           RzTest::Exists(kRoot + L"filelink\\render.txt") && RzTest::Exists(kRoot + L"copylink\\render.txt_copy.txt");
}

class LinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!Planted())
            GTEST_SKIP() << "needs the links that plant-links.sh makes before the tests";
    }
    static std::wstring Outside(const wchar_t* file) { return kRoot + L"outside\\" + file; }
};

DWORD WINAPI UnexpectedGet(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*, PACL*,
                           PSECURITY_DESCRIPTOR*)
{
    ADD_FAILURE() << "the grant read a list through a link";
    return ERROR_ACCESS_DENIED;
}

DWORD WINAPI UnexpectedSet(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL)
{
    ADD_FAILURE() << "the grant wrote a list through a link";
    return ERROR_ACCESS_DENIED;
}

} // namespace

TEST_F(LinkTest, FolderThatIsALinkIsNeitherWrittenNorGranted)
{
    const std::wstring folder = kRoot + L"folderlink\\";
    CTextFileStore store(folder);
    RzTest::LogCapture log;
    store.AddLine(L"ABC:speaker", L"render.txt");
    store.AddLine(L"ABC:speaker", L"capture.txt");
    EXPECT_FALSE(store.UpdateLine(L"VICTIM:null", L"render.txt"));
    EXPECT_EQ(kVictim, RzTest::ReadBytes(Outside(L"render.txt")));
    EXPECT_FALSE(RzTest::Exists(Outside(L"capture.txt")));
    EXPECT_FALSE(RzTest::Exists(Outside(L"render.txt_copy.txt")));

    FolderSecurityCalls calls;
    calls.getSecurityInfo = UnexpectedGet;
    calls.setSecurityInfo = UnexpectedSet;
    GrantAuthenticatedUserPermissionsOnDirectory(folder, calls);

    const auto texts = log.Texts();
    ASSERT_EQ(4u, texts.size());
    const std::wstring refused = L": " + folder + L" is a link; refused to write through it";
    EXPECT_EQ(L"Error 8 in function CTextFileStore::AddLine" + refused, texts[0]);
    EXPECT_EQ(L"Error 8 in function CTextFileStore::AddLine" + refused, texts[1]);
    EXPECT_EQ(L"Error 8 in function CTextFileStore::UpdateLine" + refused, texts[2]);
    EXPECT_EQ(L"Error 8 in function `anonymous-namespace'::GrantAuthenticatedUserPermissionsOnDirectory: " + folder +
                  L" is a link; access not granted",
              texts[3]);
}

TEST_F(LinkTest, HardLinkedListFileIsNotWritten)
{
    const std::wstring folder = kRoot + L"hard\\";
    CTextFileStore store(folder);
    RzTest::LogCapture log;
    store.AddLine(L"ABC:speaker", L"render.txt");
    store.AddLines({L"ABC:speaker", L"XYZ:speaker"}, L"render.txt");
    EXPECT_FALSE(store.UpdateLine(L"VICTIM:null", L"render.txt"));
    EXPECT_EQ(kVictim, RzTest::ReadBytes(Outside(L"victim.txt")));
    EXPECT_FALSE(RzTest::Exists(folder + L"render.txt_copy.txt"));
    const auto texts = log.Texts();
    const std::wstring refused = L"Error 8 in function CTextFileStore::AddLine: " + folder +
                                 L"render.txt is a link; refused to write through it";
    // The batch makes one write, refused once.
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ(refused, texts[0]);
    EXPECT_EQ(refused, texts[1]);
    EXPECT_EQ(0u, texts[2].find(L"Error 8 in function CTextFileStore::UpdateLine: " + folder + L"render.txt is a"));
}

// Under Wine a symbolic link to a file looks like a plain file; its handle names the file
// it leads to.
TEST_F(LinkTest, FileLinkIsNeitherReadNorWritten)
{
    const std::wstring folder = kRoot + L"filelink\\";
    CTextFileStore store(folder);
    RzTest::LogCapture log;
    store.AddLine(L"ABC:speaker", L"render.txt");
    EXPECT_FALSE(store.UpdateLine(L"ABC:null", L"render.txt"));
    EXPECT_FALSE(store.Contains(L"VICTIM", L"render.txt"));
    EXPECT_EQ(L"", store.GetValue(L"render.txt", L"VICTIM"));
    EXPECT_TRUE(CTextFileStore::IsKeyAbsent(L"VICTIM", folder + L"render.txt"));
    EXPECT_EQ(kVictim, RzTest::ReadBytes(Outside(L"victim3.txt")));
    EXPECT_FALSE(RzTest::Exists(folder + L"render.txt_copy.txt"));
    const std::wstring path = folder + L"render.txt";
    const std::wstring expected[] = {
        L"Error 8 in function CTextFileStore::AddLine: " + path + L" is a link; refused to write through it",
        L"Error 8 in function CTextFileStore::UpdateLine: " + path + L" is a link; refused to write through it",
        L"Error 8 in function CTextFileStore::Contains: " + path + L" is a link; refused to read through it",
        L"Error 8 in function CTextFileStore::GetValue: " + path + L" is a link; refused to read through it",
        L"Error 8 in function CTextFileStore::IsKeyAbsent: " + path + L" is a link; refused to read through it",
    };
    EXPECT_EQ(std::vector<std::wstring>(std::begin(expected), std::end(expected)), log.Texts());
}

// A new list is moved onto its name, never created through it. A link that leads nowhere
// is a name taken on Windows, refused; Wine's rename does not see it and replaces the link
// itself, whose target stays untouched.
TEST_F(LinkTest, DanglingLinkIsNotCreatedThrough)
{
    const std::wstring folder = kRoot + L"dangling\\";
    CTextFileStore store(folder);
    RzTest::LogCapture log;
    store.AddLine(L"ABC:speaker", L"render.txt");
    const bool updated = store.UpdateLine(L"ABC:null", L"render.txt");
    EXPECT_EQ(updated, store.Contains(L"ABC", L"render.txt"));
    EXPECT_FALSE(RzTest::Exists(Outside(L"none.txt")));
    EXPECT_FALSE(RzTest::Exists(folder + L"render.txt_copy.txt"));
    EXPECT_FALSE(RzTest::Exists(folder + L"render.txt_new.txt"));
    if (updated) {
        const DWORD attributes = GetFileAttributesW((folder + L"render.txt").c_str());
        EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        EXPECT_EQ("ABC:null\r\n", RzTest::ReadBytes(folder + L"render.txt"));
        EXPECT_TRUE(log.Texts().empty());
    } else {
        const std::wstring refused = L": " + folder + L"render.txt is a link; refused to write through it";
        const std::wstring expected[] = {L"Error 8 in function CTextFileStore::AddLine" + refused,
                                         L"Error 8 in function CTextFileStore::UpdateLine" + refused};
        EXPECT_EQ(std::vector<std::wstring>(std::begin(expected), std::end(expected)), log.Texts());
    }
}

TEST_F(LinkTest, LinkedCopyNameIsNotWritten)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* target;
        std::optional<std::string> targetBytes;
    } cases[] = {
        {L"hardcopy\\", L"victim2.txt", kVictim},
        {L"copylink\\", L"victim4.txt", kVictim},
        {L"copydangling\\", L"none2.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::wstring folder = kRoot + c.folder;
        CTextFileStore store(folder, RzTest::ShortRetry());
        RzTest::LogCapture log;
        EXPECT_FALSE(store.UpdateLine(L"ABC:null", L"render.txt"));
        EXPECT_EQ(c.targetBytes, RzTest::ReadBytes(Outside(c.target))) << testing::PrintToString(folder);
        EXPECT_EQ("XYZ:speaker\r\n", RzTest::ReadBytes(folder + L"render.txt")) << testing::PrintToString(folder);
        ASSERT_EQ(1u, log.Texts().size());
        EXPECT_EQ(L"Error 8 in function CTextFileStore::UpdateLine: " + folder +
                      L"render.txt_copy.txt is a link; refused to write through it",
                  log.Texts()[0]);
    }
}
