// A library that ends its process while a notification is inside its sink: rundll32
// calls the export, and the library's statics are destroyed after the process's other
// threads, the notifying one among them, have ended.
#include "daemon/mmdeviceeventsubscriber.h"

#include <windows.h>

namespace {

struct BlockingSink : IMMDeviceEventSink {
    void OnMMDeviceEvent(const MMDeviceEvent&) override { Sleep(INFINITE); }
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
    if (subscriber.Initialize(&sink) != 0)
        ExitProcess(2);
    CloseHandle(CreateThread(nullptr, 0, Notify, nullptr, 0, nullptr));
    Sleep(200);  // the notification is inside the sink now
    ExitProcess(0);
}
