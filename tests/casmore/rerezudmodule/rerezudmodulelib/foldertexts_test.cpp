#include "casmore/rerezudmodule/rerezudmodulelib/source/textfilestore.h"

#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

// The store given its folder in each form that the platform hands out or accepts for it.
// The folder and its files are checked on their handles, so every form names the same
// files; moves must hold for every form too. The share comes from a set-up step on the
// Linux side (plant-links.sh).
namespace {

const std::wstring kFolder = L"C:\\rzlinks\\plain\\";

} // namespace

TEST(FolderTexts, ListsAreMadeAndChangedWhateverFormTheFolderIsGivenIn)
{
    if (!RzTest::Exists(L"\\\\rzlinkhost\\rzlinks\\plain"))
        GTEST_SKIP() << "needs the share that plant-links.sh makes before the tests";
    const wchar_t* forms[] = {
        L"C:\\rzlinks\\plain\\",
        L"\\\\?\\C:\\rzlinks\\plain\\",
        L"C:\\rzlinks\\outside\\..\\plain\\",
        L"\\\\.\\C:\\rzlinks\\plain\\",
        L"C:/rzlinks/plain/",
        L"c:\\RZLINKS\\Plain\\",
        // A ProgramData redirected to a share.
        L"\\\\rzlinkhost\\rzlinks\\plain\\",
        L"\\\\?\\UNC\\rzlinkhost\\rzlinks\\plain\\",
    };
    for (const wchar_t* form : forms) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(form)));
        std::filesystem::remove_all(kFolder);
        std::filesystem::create_directory(kFolder);
        RzTest::WriteBytes(kFolder + L"render.txt", "XYZ:speaker\r\n");
        CTextFileStore store(form);
        RzTest::LogCapture log;
        EXPECT_TRUE(store.UpdateLine(L"XYZ:null", L"render.txt"));
        store.AddLine(L"ABC:speaker", L"render.txt");
        store.AddLine(L"ABC:microphone", L"capture.txt");
        EXPECT_TRUE(store.UpdateLine(L"DEF:null", L"capture.txt"));
        EXPECT_EQ("XYZ:null\r\nABC:speaker\r\n", RzTest::ReadBytes(kFolder + L"render.txt"));
        EXPECT_EQ("ABC:microphone\r\nDEF:null\r\n", RzTest::ReadBytes(kFolder + L"capture.txt"));
        EXPECT_EQ(L"speaker", store.GetValue(L"render.txt", L"ABC"));
        EXPECT_TRUE(store.Contains(L"DEF", L"capture.txt"));
        EXPECT_TRUE(log.Texts().empty()) << testing::PrintToString(log.Texts());
        EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(kFolder), {})) << "files left behind";
    }
}
