#pragma once

#include <windows.h>

namespace RzTest {

// Exit codes of the libraries that end their process under rundll32, which itself exits 0
// when the library or its entry is missing.
inline constexpr UINT kExitScenarioEnded = 0x5E;     // set up, then ended by the scenario
inline constexpr UINT kExitScenarioNotSetUp = 0x5F;  // the scenario could not be set up
inline constexpr UINT kExitCalledOutside = 0x60;     // an outside object was called at exit
// How long a library waits for its scenario to be set up: only a hang takes that long.
inline constexpr DWORD kScenarioSetUpMs = 20000;

} // namespace RzTest
