// A library that ends its process while a notification is inside its sink: rundll32
// calls the export, and the library's statics are destroyed after the process's other
// threads, the notifying one among them, have ended.
#include "daemon/mmdeviceeventsubscriber.h"
#include "tests/casmore/rerezudmodule/processexitcodes.h"

#include <windows.h>

namespace {

HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);

struct BlockingSink : IMMDeviceEventSink {
    void OnMMDeviceEvent(const MMDeviceEvent&) override
    {
        SetEvent(inside);
        Sleep(INFINITE);
    }
};

BlockingSink sink;
Daemon::CMMDeviceEventSubscriber subscriber;

DWORD WINAPI Notify(void*)
{
    subscriber.OnDeviceAdded(L"{0.0.0.00000000}.{exit}");
    return 0;
}

} // namespace

extern "C" __declspec(dllexport) void CALLBACK ExitDuringNotification(HWND, HINSTANCE, LPSTR, int)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (inside == nullptr || subscriber.Initialize(&sink) != 0)
        ExitProcess(RzTest::kExitScenarioNotSetUp);
    HANDLE notifier = CreateThread(nullptr, 0, Notify, nullptr, 0, nullptr);
    if (notifier == nullptr)
        ExitProcess(RzTest::kExitScenarioNotSetUp);
    CloseHandle(notifier);
    const bool entered = WaitForSingleObject(inside, RzTest::kScenarioSetUpMs) == WAIT_OBJECT_0;
    ExitProcess(entered ? RzTest::kExitScenarioEnded : RzTest::kExitScenarioNotSetUp);
}
