#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"

#include "tests/casmore/rerezudmodule/rerezudmodulelib/productinfotext.h"
#include "tests/fakes/activation/fakeactivationmanager.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <thread>

using Rerezud::CDaemonModule;
using RzFake::FakeActivationManager;

namespace {

constexpr const wchar_t* kEndpointId = L"{0.0.0.00000000}.{5a1c26f0-8d3e-4b7a-9e61-0c2f4d8b7a13}";
constexpr const wchar_t* kDefaultAppId = L"Torvane.Quellan_r8kd41fz37hwp!App";
constexpr const wchar_t* kFunction = L"Error 2 in function Rerezud::CDaemonModule::LaunchProduct: ";
constexpr const wchar_t* kRefusal = L"Error 11 in function Rerezud::CDaemonModule::LaunchProduct: ";

// The test thread is a single-threaded apartment, as a notification thread that has
// initialised COM would be; the double is registered there.
class LaunchProductTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        RzTest::WriteProductInfoText(L"ProductId=Contoso.Audio\n");
        registration.emplace(activation, CLSCTX_INPROC_SERVER);
        ASSERT_EQ(S_OK, registration->Result());
    }
    void TearDown() override
    {
        registration.reset();
        EXPECT_EQ(0, activation.References());
        // S_FALSE: the launches left the thread's own initialisation in place.
        EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
        CoUninitialize();
        CoUninitialize();
    }

    FakeActivationManager activation;
    std::optional<RzFake::ActivationManagerRegistration> registration;
    RzTest::LogCapture log;
};

TEST_F(LaunchProductTest, ArgumentLineNamesFlowSupportAndId)
{
    struct Case {
        EDataFlow flow;
        bool supported;
        std::wstring arguments;
    };
    const std::wstring id = kEndpointId;
    const Case cases[] = {
        {eRender, true, L"/device_popup /render /supported_device " + id},
        {eRender, false, L"/device_popup /render " + id},
        {eCapture, true, L"/device_popup /capture /supported_device " + id},
        {eCapture, false, L"/device_popup /capture " + id},
        {eAll, false, L"/device_popup /capture " + id},  // any flow but render is capture
    };
    for (const Case& c : cases)
        EXPECT_EQ(0, CDaemonModule::LaunchProduct(c.flow, c.supported, id));

    const auto activations = activation.Activations();
    ASSERT_EQ(std::size(cases), activations.size());
    for (size_t i = 0; i < activations.size(); ++i) {
        EXPECT_EQ(cases[i].arguments, activations[i].arguments) << i;
        EXPECT_EQ(L"Contoso.Audio_r8kd41fz37hwp!App", activations[i].appUserModelId) << i;
        EXPECT_EQ(0u, activations[i].options) << i;
    }
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(LaunchProductTest, WithoutProductIdTheAppIdIsTheDefault)
{
    RzTest::WriteProductInfoText(L"*=hr:0x80004001\n");  // E_NOTIMPL: no value, no report
    EXPECT_EQ(0, CDaemonModule::LaunchProduct(eRender, false, kEndpointId));
    const auto activations = activation.Activations();
    ASSERT_EQ(1u, activations.size());
    EXPECT_EQ(kDefaultAppId, activations[0].appUserModelId);
}

TEST_F(LaunchProductTest, AnythingButSOkIsReportedOnce)
{
    activation.SetActivateResult(S_FALSE);
    EXPECT_EQ(2, CDaemonModule::LaunchProduct(eCapture, false, kEndpointId));
    EXPECT_EQ(1u, activation.Activations().size());
    const auto reports = log.TextsContaining(L"Error ");
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(0u, reports[0].find(std::wstring(kFunction) +
                                  L"CasmoreRPC::CDaemonModule::LaunchProduct returned 0x00000001 ("))
        << reports[0];

    log.Clear();
    activation.SetActivateResult(E_ACCESSDENIED);
    EXPECT_EQ(2, CDaemonModule::LaunchProduct(eCapture, false, kEndpointId));
    EXPECT_EQ(1u, log.TextsContaining(L"LaunchProduct returned 0x80070005").size());
}

TEST_F(LaunchProductTest, ManagerThatCannotBeCreatedIsReportedUnderTheSameName)
{
    activation.SetCreateResult(REGDB_E_CLASSNOTREG);
    EXPECT_EQ(2, CDaemonModule::LaunchProduct(eRender, true, kEndpointId));
    EXPECT_TRUE(activation.Activations().empty());
    const auto reports = log.TextsContaining(L"Error ");
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(0u, reports[0].find(std::wstring(kFunction) +
                                  L"CasmoreRPC::CDaemonModule::LaunchProduct returned 0x80040154 ("))
        << reports[0];
}

// The endpoint id and the product id reach the app's command line and app id: what could
// add an argument or name another app is refused before anything is started.
TEST_F(LaunchProductTest, IdsThatWouldChangeTheLaunchAreRefused)
{
    const std::wstring endpointIds[] = {
        L"",
        L"{0.0.0.00000000}.{a} /supported_device",
        L"{0.0.0.00000000}.\"{a}\"",
        L"/render",
        std::wstring(L"{0.0.0.00000000}\t.{a}"),
        L"{0.0.0.00000000}.{a}\r\n",
    };
    for (const std::wstring& id : endpointIds) {
        log.Clear();
        EXPECT_EQ(11, CDaemonModule::LaunchProduct(eRender, false, id)) << id;
        EXPECT_EQ(1u, log.TextsContaining(kRefusal).size()) << id;
    }

    const wchar_t* productIds[] = {
        L"ProductId=Other.App_8wekyb3d8bbwe!App #\n",
        L"ProductId=..\\..\\Windows\n",
        L"ProductId=Torvane Quellan\n",
        L"ProductId=ab\n",
        L"ProductId=.Torvane.Quellan\n",
        L"ProductId=Torvane.Quellan.\n",
        L"ProductId=A123456789B123456789C123456789D123456789E123456789F\n",  // 51 characters
    };
    for (const wchar_t* productId : productIds) {
        RzTest::WriteProductInfoText(productId);
        log.Clear();
        EXPECT_EQ(11, CDaemonModule::LaunchProduct(eRender, false, kEndpointId)) << productId;
        EXPECT_EQ(1u, log.TextsContaining(kRefusal).size()) << productId;
    }
    EXPECT_TRUE(activation.Activations().empty());
}

TEST_F(LaunchProductTest, DottedAndHyphenatedIdsPassUnchanged)
{
    const std::wstring id = L"{0.0.1.00000000}.{DEADBEEF-0000-4000-8000-0123456789AB}";
    const std::wstring productIds[] = {
        L"A-1.b",
        L"a.b",                                                 // 3 characters
        L"A123456789B123456789C123456789D123456789E123456789",  // 50 characters
    };
    size_t launched = 0;
    for (const std::wstring& productId : productIds) {
        RzTest::WriteProductInfoText(L"ProductId=" + productId + L"\n");
        EXPECT_EQ(0, CDaemonModule::LaunchProduct(eCapture, true, id)) << productId;
        const auto activations = activation.Activations();
        ASSERT_EQ(++launched, activations.size()) << productId;
        EXPECT_EQ(productId + L"_r8kd41fz37hwp!App", activations.back().appUserModelId);
        EXPECT_EQ(L"/device_popup /capture /supported_device " + id, activations.back().arguments);
    }
}

// A thread of the multithreaded apartment: the single-threaded initialisation fails, the
// launch goes on, and the thread's own COM reference is left alone.
TEST(LaunchProductOnMtaThread, GoesOnAndLeavesComAsItWas)
{
    RzTest::WriteProductInfoText(L"ProductId=Contoso.Audio\n");
    HRESULT result = E_FAIL;
    std::wstring arguments;
    HRESULT afterwards = E_FAIL;
    std::thread worker([&] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return;
        {
            FakeActivationManager activation;
            RzFake::ActivationManagerRegistration registration(activation, CLSCTX_INPROC_SERVER);
            if (SUCCEEDED(registration.Result())) {
                result = CDaemonModule::LaunchProduct(eRender, false, kEndpointId);
                if (!activation.Activations().empty())
                    arguments = activation.Activations()[0].arguments;
            }
        }
        // S_FALSE only while the reference taken above is still held.
        afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(afterwards))
            CoUninitialize();
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(0, result);
    EXPECT_EQ(std::wstring(L"/device_popup /render ") + kEndpointId, arguments);
    EXPECT_EQ(S_FALSE, afterwards);
}

} // namespace
