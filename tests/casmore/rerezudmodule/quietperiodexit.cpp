// A library that ends its process while a quiet period runs: rundll32 calls the export,
// and the library's statics are destroyed after the process's other threads have ended.
#include "casmore/rerezudmodule/rerezudmodulelib/source/quietperiod.h"

#include <windows.h>

namespace {

Rerezud::CQuietPeriod quietPeriod(60000);

} // namespace

extern "C" __declspec(dllexport) void CALLBACK ExitDuringQuietPeriod(HWND, HINSTANCE, LPSTR, int)
{
    quietPeriod.Start();
    Sleep(200);  // the period's task is waiting on a pool thread
    ExitProcess(0);
}
