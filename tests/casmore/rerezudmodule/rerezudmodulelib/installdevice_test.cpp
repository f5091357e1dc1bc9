#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "casmore/rerezudmodule/rerezudmodulelib/source/deviceprofiles.h"

#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/productinfotext.h"
#include "tests/fakes/expertcontrol/fakeexpertcontrol.h"
#include "tests/support/logcapture.h"
#include "tests/support/programfolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

using Rerezud::CDaemonModule;
using RzFake::FakeExpertControl;

namespace {

// A headset of the profiled model as Windows names its endpoint's device.
constexpr const wchar_t* kHardwareId = L"{1}.USB\\VID_2F5A&PID_0139&MI_00\\7&1A2B3C4D&0&0000";
constexpr const wchar_t* kImportFailure = L"Error 2 in function Rerezud::CDaemonModule::InstallDevice: "
                                          L"ImportDeviceFromFile error";
constexpr const wchar_t* kCreateFailure = L"Error 2 in function Rerezud::CDaemonModule::CreateExpertControl: "
                                          L"CoCreateInstance error for ZDS expert control";

std::wstring TestName()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    return std::wstring(name.begin(), name.end());
}

// The bytes of one of the profiles built into this program.
std::string Resource(int id)
{
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceExW(self, L"QSX", MAKEINTRESOURCEW(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (info == nullptr)
        return {};
    return std::string(static_cast<const char*>(LockResource(LoadResource(self, info))), SizeofResource(self, info));
}

// Points the temporary folder of this process at a folder of the test's own, so that the
// profile files land where the test looks.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::wstring& folder) : m_folder(folder)
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        std::filesystem::create_directories(m_folder);
        SetEnvironmentVariableW(L"TMP", m_folder.c_str());
    }
    ~TemporaryFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::wstring& Path() const { return m_folder; }

private:
    std::wstring m_folder;
};

// The test thread is a single-threaded apartment with the double registered there, as the
// notification thread of a default-device change would be.
class InstallDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        RzTest::WriteProductInfoText(L"ProductId=Contoso.Audio\n");
        temp.emplace(RzTest::ProgramFolder() + L"tmp-" + TestName() + L"\\");
        registration.emplace(control);
        ASSERT_EQ(S_OK, registration->Result());
    }
    void TearDown() override
    {
        registration.reset();
        EXPECT_EQ(0, control.References());
        EXPECT_EQ(S_FALSE, CoInitialize(nullptr));  // the calls left the thread's COM as it was
        CoUninitialize();
        CoUninitialize();
        temp.reset();
    }

    std::wstring ProfileFile(const wchar_t* name, const wchar_t* product = L"Contoso.Audio") const
    {
        return temp->Path() + product + L"\\QSX\\" + name;
    }

    FakeExpertControl control;
    std::optional<RzFake::ExpertControlRegistration> registration;
    std::optional<TemporaryFolder> temp;
    RzTest::LogCapture log;
};

TEST_F(InstallDeviceTest, ProfiledVendorsWriteAndImportBothProfilesInOrder)
{
    for (VendorDetection::VendorCode vendor : {7, 8}) {
        EXPECT_TRUE(CDaemonModule::InstallDevice(vendor, kHardwareId)) << vendor;
    }
    // Every call writes and imports again.
    EXPECT_EQ(2, control.Creations());
    EXPECT_EQ((std::vector<std::wstring>{L"Contoso.Audio", L"Contoso.Audio"}), control.Products());
    const auto imports = control.Imports();
    ASSERT_EQ(4u, imports.size());
    for (size_t i = 0; i < imports.size(); ++i) {
        const bool first = i % 2 == 0;
        EXPECT_EQ(ProfileFile(first ? L"1.qsx" : L"2.qsx"), imports[i].path) << i;
        EXPECT_EQ(Resource(first ? 108 : 109), imports[i].bytes) << i;
    }
    EXPECT_TRUE(log.TextsContaining(L"Error ").empty());
}

TEST_F(InstallDeviceTest, OtherVendorsAndOtherDevicesGetNothing)
{
    struct Case {
        VendorDetection::VendorCode vendor;
        std::wstring hardwareId;
    };
    std::vector<Case> cases;
    for (VendorDetection::VendorCode vendor = 0; vendor <= 19; ++vendor) {
        if (vendor != 7 && vendor != 8)
            cases.push_back({vendor, kHardwareId});
    }
    cases.push_back({7, L"{1}.USB\\vid_2f5a&pid_0139&MI_00\\7&1A2B3C4D&0&0000"});  // the id is matched in upper case
    cases.push_back({8, L"{1}.USB\\VID_2F5A&PID_0140&MI_00\\7&1A2B3C4D&0&0000"});
    cases.push_back({7, L""});
    for (const Case& c : cases)
        EXPECT_FALSE(CDaemonModule::InstallDevice(c.vendor, c.hardwareId)) << c.vendor << " " << c.hardwareId.size();
    EXPECT_EQ(0, control.Creations());
    EXPECT_FALSE(RzTest::Exists(temp->Path() + L"Contoso.Audio"));
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(InstallDeviceTest, FailedImportStopsTheRest)
{
    control.FailImport(0, E_FAIL);
    EXPECT_FALSE(CDaemonModule::InstallDevice(7, kHardwareId));
    EXPECT_EQ(1u, control.Imports().size());
    EXPECT_FALSE(RzTest::Exists(ProfileFile(L"2.qsx")));  // not even written
    EXPECT_EQ(1u, log.TextsContaining(kImportFailure).size());
    EXPECT_EQ(1u, log.TextsContaining(L"Error ").size());
}

TEST_F(InstallDeviceTest, SecondImportFailingLeavesTheFirstImported)
{
    control.FailImport(1, E_FAIL);
    EXPECT_FALSE(CDaemonModule::InstallDevice(8, kHardwareId));
    const auto imports = control.Imports();
    ASSERT_EQ(2u, imports.size());
    EXPECT_EQ(ProfileFile(L"1.qsx"), imports[0].path);
    EXPECT_EQ(Resource(109), RzTest::ReadBytes(ProfileFile(L"2.qsx")));  // stays on disk
    EXPECT_EQ(1u, log.TextsContaining(kImportFailure).size());
    EXPECT_EQ(1u, log.TextsContaining(L"Error ").size());
}

TEST_F(InstallDeviceTest, ControlThatCannotBeCreatedIsReported)
{
    control.SetCreateResult(REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(CDaemonModule::InstallDevice(7, kHardwareId));
    EXPECT_EQ(1u, log.TextsContaining(kCreateFailure).size());
    EXPECT_EQ(1u, log.TextsContaining(L"Error ").size());
    EXPECT_FALSE(RzTest::Exists(temp->Path() + L"Contoso.Audio"));
}

TEST_F(InstallDeviceTest, RefusedProductImportsNothingAndIsNotReported)
{
    control.SetProductResult(E_INVALIDARG);
    EXPECT_FALSE(CDaemonModule::InstallDevice(7, kHardwareId));
    EXPECT_EQ(1u, control.Products().size());
    EXPECT_TRUE(control.Imports().empty());
    EXPECT_FALSE(RzTest::Exists(temp->Path() + L"Contoso.Audio"));
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(InstallDeviceTest, WithoutProductIdTheDefaultNamesFolderAndProduct)
{
    RzTest::WriteProductInfoText(L"*=hr:0x80004001\n");  // E_NOTIMPL: no value, no report
    EXPECT_TRUE(CDaemonModule::InstallDevice(7, kHardwareId));
    EXPECT_EQ(std::vector<std::wstring>{L"Torvane.Quellan"}, control.Products());
    ASSERT_EQ(2u, control.Imports().size());
    EXPECT_EQ(ProfileFile(L"1.qsx", L"Torvane.Quellan"), control.Imports()[0].path);
}

TEST_F(InstallDeviceTest, EarlierProfileFileIsReplacedByteForByte)
{
    std::filesystem::create_directories(temp->Path() + L"Contoso.Audio\\QSX");
    RzTest::WriteBytes(ProfileFile(L"1.qsx"), std::string(40000, 'x'));  // longer than the profile
    EXPECT_TRUE(CDaemonModule::InstallDevice(7, kHardwareId));
    EXPECT_EQ(Resource(108), RzTest::ReadBytes(ProfileFile(L"1.qsx")));
}

// The product id names a folder below the temporary folder: one that could leave it is
// refused before anything is written.
TEST_F(InstallDeviceTest, ProductIdThatIsNoFolderNameWritesNothing)
{
    RzTest::WriteProductInfoText(L"ProductId=..\\..\\Escaped\n");
    EXPECT_FALSE(CDaemonModule::InstallDevice(7, kHardwareId));
    EXPECT_TRUE(control.Imports().empty());
    EXPECT_EQ(1u, log.TextsContaining(L"Error 11 in function Rerezud::ExtractProfileResource: ").size());
    EXPECT_TRUE(std::filesystem::is_empty(temp->Path()));
    EXPECT_FALSE(RzTest::Exists(RzTest::ProgramFolder() + L"Escaped"));
}

TEST_F(InstallDeviceTest, FolderThatCannotBeMadeThrows)
{
    RzTest::WriteBytes(temp->Path() + L"Contoso.Audio", "a file where the folder belongs");
    EXPECT_THROW(CDaemonModule::InstallDevice(7, kHardwareId), std::filesystem::filesystem_error);
    EXPECT_TRUE(control.Imports().empty());
}

// A path the expert control's buffer cannot hold is not cut to fit (a cut path names
// another file).
TEST_F(InstallDeviceTest, ProfilePathTooLongForTheControlIsNotImported)
{
    // The longest product id in a temporary folder of 200 characters (the platform's
    // temporary folder has to fit in its own buffer of 260).
    const std::wstring productId = L"A123456789B123456789C123456789D123456789E123456789";
    RzTest::WriteProductInfoText(L"ProductId=" + productId + L"\n");
    ASSERT_LT(temp->Path().size(), 199u);
    const std::wstring deep = temp->Path() + std::wstring(199 - temp->Path().size(), L'd') + L"\\";
    std::filesystem::create_directories(deep);
    SetEnvironmentVariableW(L"TMP", deep.c_str());

    EXPECT_FALSE(CDaemonModule::InstallDevice(7, kHardwareId));
    EXPECT_TRUE(control.Imports().empty());
    EXPECT_EQ(1u, log.TextsContaining(L"Error 10 in function Rerezud::CDaemonModule::InstallDevice: profile path ")
                      .size());
}

// Two endpoints of the device at once (initialisation and a notification, or two
// notification threads): each call writes and imports both profiles without the other
// rewriting a file in between.
TEST(InstallDeviceConcurrently, CallsDoNotInterleave)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    RzTest::WriteProductInfoText(L"ProductId=Contoso.Audio\n");
    TemporaryFolder temp(RzTest::ProgramFolder() + L"tmp-" + TestName() + L"\\");
    {
        FakeExpertControl control;
        control.SetCallDelay(30);
        RzFake::ExpertControlRegistration registration(control);
        ASSERT_EQ(S_OK, registration.Result());
        // Threads of the multithreaded apartment, where the double is registered.
        bool results[2] = {false, false};
        auto install = [&](int i) {
            if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
                results[i] = CDaemonModule::InstallDevice(7, kHardwareId);
                CoUninitialize();
            }
        };
        std::thread first(install, 0);
        std::thread second(install, 1);
        first.join();
        second.join();
        EXPECT_TRUE(results[0]);
        EXPECT_TRUE(results[1]);

        const auto calls = control.Calls();
        ASSERT_EQ(6u, calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(i % 3 != 0, calls[i].import) << i;                    // product, then two imports
            EXPECT_EQ(calls[i - i % 3].threadId, calls[i].threadId) << i;  // all from one call
        }
        for (const auto& import : control.Imports()) {
            const bool first = std::filesystem::path(import.path).filename() == L"1.qsx";
            EXPECT_EQ(Resource(first ? 108 : 109), import.bytes);
        }
    }
    CoUninitialize();
}

// Both profiles as the expert control expects them: XML under QuellanSettings, CRLF line
// ends only, the device's USB id in each, and nothing else that differs.
TEST(BuiltInProfiles, AreTheTwoDocumentsOfTheDevice)
{
    EXPECT_EQ((std::vector<int32_t>{108, 109}), Rerezud::GetProfileResourceIds(Rerezud::kProfileTriggerList));
    EXPECT_TRUE(Rerezud::GetProfileResourceIds(L"VID_0000&PID_0000").empty());

    const std::string first = Resource(108);
    const std::string second = Resource(109);
    for (const std::string* doc : {&first, &second}) {
        ASSERT_GT(doc->size(), 20000u);
        EXPECT_EQ(0u, doc->find("<?xml version=\"1.0\"?>\r\n<QuellanSettings>\r\n  <!--"));
        EXPECT_NE(std::string::npos, doc->find("<kSet_UseDeviceOptimizationFilter Value=\"1\"/>"));
        EXPECT_NE(std::string::npos, doc->find("<kSet_Device3DDatabaseFilterId Value=\"0\"/>"));
        EXPECT_NE(std::string::npos, doc->find("<FormFactor>\r\n      <Value>Headphones</Value>"));
        for (size_t i = 0; i < doc->size(); ++i) {
            if ((*doc)[i] == '\n') {
                ASSERT_TRUE(i > 0 && (*doc)[i - 1] == '\r') << "bare line feed at " << i;
            }
        }
    }
    const std::string hwidFirst = "<Value>VID_2F5A&#038;PID_0139</Value>";
    const std::string hwidSecond = "<Value>2F5A0139</Value>";
    const std::string idFirst = "{6f1d2b84-3c5e-4a97-b0d8-52e7a1c94f36}";
    const std::string idSecond = "{c3a8e071-9b4f-4d26-8e15-a74b20f6d9c8}";
    std::string converted = first;
    ASSERT_NE(std::string::npos, converted.find(hwidFirst));
    converted.replace(converted.find(hwidFirst), hwidFirst.size(), hwidSecond);
    ASSERT_NE(std::string::npos, converted.find(idFirst));
    converted.replace(converted.find(idFirst), idFirst.size(), idSecond);
    EXPECT_EQ(second, converted);
}

} // namespace
