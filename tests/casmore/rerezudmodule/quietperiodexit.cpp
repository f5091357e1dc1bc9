// A library that ends its process while a quiet period runs: rundll32 calls the export,
// and the library's statics are destroyed after the process's other threads have ended.
#include "casmore/rerezudmodule/rerezudmodulelib/source/quietperiod.h"
#include "tests/casmore/rerezudmodule/processexitcodes.h"

#include <windows.h>

namespace {

Rerezud::CQuietPeriod quietPeriod(60000);

} // namespace

extern "C" __declspec(dllexport) void CALLBACK ExitDuringQuietPeriod(HWND, HINSTANCE, LPSTR, int)
{
    // The period runs from Start on; its task, queued or already waiting on a pool thread,
    // ends with its thread at exit and never finishes, whichever it was.
    quietPeriod.Start();
    ExitProcess(quietPeriod.Active() ? RzTest::kExitScenarioEnded : RzTest::kExitScenarioNotSetUp);
}
