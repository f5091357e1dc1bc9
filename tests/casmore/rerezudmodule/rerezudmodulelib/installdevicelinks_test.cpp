#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"

#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/productinfotext.h"
#include "tests/fakes/expertcontrol/fakeexpertcontrol.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

// The links come from a set-up step on the Linux side (plant-profile-links.sh): Windows
// code cannot make them under Wine. The temporary folder is open to other users, so a
// link planted where the profiles go must not send the write elsewhere.
namespace {

const std::wstring kRoot = L"C:\\rzprofilelinks\\";
constexpr const wchar_t* kHardwareId = L"{1}.USB\\VID_2F5A&PID_0139&MI_00\\7&1A2B3C4D&0&0000";

bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(InstallDeviceLinks, ProfilesAreNotWrittenThroughALink)
{
    if (!IsLink(kRoot + L"productlink\\Contoso.Audio") || !RzTest::Exists(kRoot + L"hardlink"))
        GTEST_SKIP() << "needs the links that plant-profile-links.sh makes before the tests";
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    RzTest::WriteProductInfoText(L"ProductId=Contoso.Audio\n");
    {
        RzFake::FakeExpertControl control;
        RzFake::ExpertControlRegistration registration(control);
        ASSERT_EQ(S_OK, registration.Result());
        const wchar_t* temporaryFolders[] = {L"productlink\\", L"qsxlink\\", L"hardlink\\"};
        for (const wchar_t* folder : temporaryFolders) {
            RzTest::LogCapture log;
            SetEnvironmentVariableW(L"TMP", (kRoot + folder).c_str());
            EXPECT_FALSE(Rerezud::CDaemonModule::InstallDevice(7, kHardwareId)) << folder;
            EXPECT_EQ(1u, log.TextsContaining(L"Error 8 in function Rerezud::ExtractProfileResource: ").size())
                << folder;
        }
        EXPECT_TRUE(control.Imports().empty());
    }
    CoUninitialize();
    EXPECT_EQ(std::string("VICTIM\r\n"), RzTest::ReadBytes(kRoot + L"outside\\victim.qsx"));
    std::error_code ec;
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(kRoot + L"outside", ec),
                               std::filesystem::directory_iterator()));
}

} // namespace
