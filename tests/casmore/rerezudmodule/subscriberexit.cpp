// A library that ends its process while a notification is inside its sink: rundll32
// calls the export, and the library's statics are destroyed after the process's other
// threads, the notifying one among them, have ended. The subscriber, registered with the
// fake enumerator, must leave it alone then (its library may have been detached already):
// when it was called, the process ends with kExitCalledOutside.
#include "daemon/mmdeviceeventsubscriber.h"
#include "tests/casmore/rerezudmodule/audiotrace.h"
#include "tests/casmore/rerezudmodule/processexitcodes.h"

#include <windows.h>

#include <cstdio>

namespace {

HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// Made at the export and never destroyed: at exit its threads are gone.
FakeAudio::Machine* audio = nullptr;
RzTest::AudioTrace* before = nullptr;

// Destroyed after the subscriber, which is defined after it.
struct OutsideCallCheck {
    ~OutsideCallCheck()
    {
        if (before != nullptr && !(RzTest::TraceOf(*audio) == *before)) {
            std::fprintf(stderr, "the subscriber called the enumerator while its process ended\n");
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), RzTest::kExitCalledOutside);
        }
    }
} check;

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
    audio = new FakeAudio::Machine;
    if (inside == nullptr || subscriber.Initialize(&sink) != 0)
        ExitProcess(RzTest::kExitScenarioNotSetUp);
    HANDLE notifier = CreateThread(nullptr, 0, Notify, nullptr, 0, nullptr);
    if (notifier == nullptr)
        ExitProcess(RzTest::kExitScenarioNotSetUp);
    CloseHandle(notifier);
    const bool entered = WaitForSingleObject(inside, RzTest::kScenarioSetUpMs) == WAIT_OBJECT_0;
    before = new RzTest::AudioTrace(RzTest::TraceOf(*audio));
    ExitProcess(entered ? RzTest::kExitScenarioEnded : RzTest::kExitScenarioNotSetUp);
}
