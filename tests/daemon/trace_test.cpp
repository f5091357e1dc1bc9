// The level-4 trace line of every lifecycle request.
#include "daemon/amodule.h"
#include "daemon/hostprocessname.h"
#include "tests/daemon/testmodules.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

std::wstring Address(const void* p)
{
    wchar_t text[32];
    _snwprintf(text, 32, L"0x%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    text[31] = L'\0';
    return text;
}

// Answers no id at all.
class Stranger final : public Common::IInterfaceProvider {
public:
    void* Destroy(unsigned int) override { return this; }
    void* FindInterface(const GUID&) override { return nullptr; }
};

} // namespace

TEST(RequestTrace, NamesHostProcessVerbModuleAndRequester)
{
    EXPECT_STREQ(L"daemon_tests", GetHostProcessName());

    RzTest::FakeDaemonHost host;
    RzTest::FakeDaemonManager manager;
    RzTest::TestModule module(L"M", nullptr), other(L"Other", nullptr);
    Stranger stranger;
    Daemon::IModule& m = module.Module();
    m.SetHost(&host);
    const std::wstring onM = L" request on module M (" + Address(&m) + L") from ";
    RzTest::LogCapture trace(4);

    m.Init(&manager);
    m.Start(&other.Module());
    m.Stop(&stranger);
    m.Uninit(nullptr);
    m.Uninit(&manager);  // at count 0: traced, then reported

    EXPECT_EQ((std::vector<std::wstring>{
                  L"daemon_tests: Init" + onM + L"daemon manager (" + Address(&manager) + L")",
                  L"daemon_tests: Start" + onM + L"Other (" + Address(&other.Module()) + L")",
                  L"daemon_tests: Stop" + onM + L"unknown object (" + Address(&stranger) + L")",
                  L"daemon_tests: Uninit" + onM + L"unknown object (" + Address(nullptr) + L")",
                  L"daemon_tests: Uninit" + onM + L"daemon manager (" + Address(&manager) + L")",
                  L"Error 12 in function Daemon::AModule::Uninit: Uninit request on module M ignored: the module is "
                  L"not initialized",
              }),
              trace.Texts());
    for (const auto& entry : trace.Entries())
        EXPECT_EQ("Torvane", entry.category);
}
