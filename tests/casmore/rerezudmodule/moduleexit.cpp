// A library that ends its process while the shipped library beside it has its module
// started: rundll32 calls the export, which drives the shipped library on the fake audio
// stack and the settings server's double, and the process ends with the module still
// subscribed to both. The shipped library, loaded after this one, is detached before it:
// this library's detach entry then finds whether anything of the shipped library's ending
// reached an outside object (the doubles, or the imports watched here) and, if so, ends
// the process with kExitCalledOutside.
#include "audio/vendordetection/brands.h"
#include "tests/casmore/rerezudmodule/audiotrace.h"
#include "tests/casmore/rerezudmodule/processexitcodes.h"
#include "tests/casmore/rerezudmodule/shippedlibrary.h"
#include "tests/fakes/audio/fakeaudio.h"
#include "tests/fakes/daemonhost/daemonhost.h"
#include "tests/fakes/settingsserver/fakezdsserver.h"
#include "tests/support/importoverride.h"

#include <windows.h>

#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<int> g_mtaReleases{0};
std::atomic<int> g_libraryReleases{0};

HRESULT WINAPI CountedCoDecrementMTAUsage(CO_MTA_USAGE_COOKIE)
{
    ++g_mtaReleases;
    return S_OK;
}

BOOL WINAPI CountedFreeLibrary(HMODULE)
{
    ++g_libraryReleases;
    return TRUE;
}

// Everything of the doubles that a call from the shipped library would change.
struct Seen {
    RzTest::AudioTrace audio;
    size_t serverCalls = 0;
    long serverReferences = 0;
    size_t serverSinks = 0;
    int mtaReleases = 0;
    int libraryReleases = 0;

    bool operator==(const Seen&) const = default;
};

// Made at the export and never destroyed: at exit their threads are gone.
FakeAudio::Machine* g_audio = nullptr;
RzFake::CFakeZdsServer* g_server = nullptr;
Seen* g_before = nullptr;

Seen Look()
{
    Seen seen;
    seen.audio = RzTest::TraceOf(*g_audio);
    seen.serverCalls = g_server->Calls().size();
    seen.serverReferences = g_server->OutstandingReferences();
    seen.serverSinks = g_server->SubscriberCount();
    seen.mtaReleases = g_mtaReleases;
    seen.libraryReleases = g_libraryReleases;
    return seen;
}

std::wstring OwnFolder()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnFolder), &self);
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    const std::wstring file(path, n < MAX_PATH ? n : 0);
    return file.substr(0, file.find_last_of(L'\\') + 1);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved != nullptr && g_before != nullptr && !(Look() == *g_before)) {
        std::fprintf(stderr, "the shipped library called outside itself while its process ended\n");
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), RzTest::kExitCalledOutside);
    }
    return TRUE;
}

extern "C" __declspec(dllexport) void CALLBACK ExitWhileStarted(HWND, HINSTANCE, LPSTR, int)
{
    g_audio = new FakeAudio::Machine;
    g_audio->AddEndpoint(L"{0.0.0.00000000}.{c5000000-0000-4000-8000-000000000001}", eRender)
        .DeviceString(L"{1}.HDAUDIO\\FUNC_01&VEN_1234&DEV_0C0C&SUBSYS_1&REV_1001\\4&2A5B&0&0001")
        .FormFactor(1)
        .Property(VendorDetection::kBrandPropertyKey, FakeAudio::Value::Text(L"Dortune"))  // presets enforced
        .DefaultForAllRoles();
    g_server = new RzFake::CFakeZdsServer(RzFake::ZdsGeneration::Current);
    auto* library = new RzTest::ShippedLibrary(OwnFolder());
    auto* manager = new RzTest::FakeDaemonManager;
    Daemon::IModule* module = library->Module();
    if (module == nullptr)
        ExitProcess(RzTest::kExitScenarioNotSetUp);
    const bool watched =
        (new RzTest::ImportOverride(library->Handle(), "ole32.dll", "CoDecrementMTAUsage",
                                    reinterpret_cast<void*>(&CountedCoDecrementMTAUsage)))
            ->Applied() &&
        (new RzTest::ImportOverride(library->Handle(), "kernel32.dll", "FreeLibrary",
                                    reinterpret_cast<void*>(&CountedFreeLibrary)))
            ->Applied();
    module->SetHost(nullptr);
    const bool started = module->Init(manager) == 0 && module->Start(manager) == 0;
    if (!watched || !started || g_audio->RegisteredClients() != 1 || g_server->SubscriberCount() != 1)
        ExitProcess(RzTest::kExitScenarioNotSetUp);
    g_before = new Seen(Look());
    ExitProcess(RzTest::kExitScenarioEnded);
}
