/*
 * Sets up and tears down one module per test, and reads and writes its list files. The constructor
 * gives the module a short quiet period and the test's clock, then registers the activation
 * double; Init hands over the host before initialising. The destructor uninitialises a module
 * still in use before it drops the registration and checks for leaked references.
 */
#include "tests/casmore/rerezudmodule/modulefixture.h"

#include "audio/vendordetection/brands.h"

#include <gtest/gtest.h>

namespace RzTest {

namespace {

Rerezud::DaemonModuleSettings TestSettings(std::atomic<int64_t>& now)
{
    Rerezud::DaemonModuleSettings settings;
    settings.quietPeriodMs = 1000;
    // Captured by reference, so the counter must outlive the module; ModuleTest declares now
    // before module for that.
    settings.clock = [&now] { return now.load(); };
    return settings;
}

} // namespace

ModuleTest::ModuleTest(std::initializer_list<int> apoGenerations)
    : ApoEndpoints(apoGenerations), module(TestSettings(now))
{
    // The launch runs on the thread of the notification, here the test's own.
    activationRegistration.emplace(activation, CLSCTX_INPROC_SERVER);
    EXPECT_EQ(S_OK, activationRegistration->Result());
}

ModuleTest::~ModuleTest()
{
    // A single Uninit balances a single Init; a test that calls Init more often has to balance the
    // rest itself.
    if (module.Module().GetState() != 0)
        Uninit();
    activationRegistration.reset();
    EXPECT_EQ(0, activation.References());
}

void ModuleTest::Init()
{
    module.Module().SetHost(&host);
    host.WatchState(&module.Module());
    ASSERT_EQ(0, module.Module().Init(&manager));
}

void ModuleTest::Uninit()
{
    module.Module().Uninit(&manager);
}

std::string ModuleTest::List(EDataFlow flow) const
{
    return ReadBytes(dataFolder.Folder() + (flow == eCapture ? L"capture.txt" : L"render.txt")).value_or("");
}

void ModuleTest::WriteList(EDataFlow flow, const std::string& bytes) const
{
    WriteBytes(dataFolder.Folder() + (flow == eCapture ? L"capture.txt" : L"render.txt"), bytes);
}

void ModuleTest::AddBrandedRender(const std::wstring& id, const wchar_t* brand)
{
    Add(id, eRender, L"0B0B", 1).Property(VendorDetection::kBrandPropertyKey, FakeAudio::Value::Text(brand));
}

} // namespace RzTest
