#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/apoendpoints.h"
#include "tests/casmore/rerezudmodule/rerezudmodulelib/listfiles.h"
#include "tests/casmore/rerezudmodule/settingskey.h"
#include "tests/fakes/activation/fakeactivationmanager.h"
#include "tests/fakes/daemonhost/daemonhost.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace RzTest {

inline constexpr int64_t kSecond = 10'000'000;  // in 100-ns ticks

// A module of its own per test on the fake audio stack (the newer APO generation
// registered), with the data folder to itself and no product settings key, the activation
// double registered on the test's thread, a test host and a clock that the test moves.
// The quiet period is short.
class ModuleTest : public ApoEndpoints {
protected:
    explicit ModuleTest(std::initializer_list<int> apoGenerations = {1});
    ~ModuleTest() override;

    // SetHost and Init through IModule; fails the test unless Init answers 0.
    void Init();
    void Uninit();

    // The list file of the flow, byte for byte ("" when missing).
    std::string List(EDataFlow flow) const;
    void WriteList(EDataFlow flow, const std::string& bytes) const;

    // A render endpoint that names a brand, which gives the machine's vendor code.
    void AddBrandedRender(const std::wstring& id, const wchar_t* brand);

    DataFolderGuard dataFolder;
    SettingsKeyGuard settingsKey;
    std::atomic<int64_t> now{1'700'000'000 * kSecond};
    RzFake::FakeActivationManager activation;
    std::optional<RzFake::ActivationManagerRegistration> activationRegistration;
    Journal journal;
    FakeDaemonHost host{&journal};
    FakeDaemonManager manager;
    Rerezud::CDaemonModule module;
};

} // namespace RzTest
