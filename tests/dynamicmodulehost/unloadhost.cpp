// A host that unloads the shipped library in one state of the module's lifecycle. Its own
// thread has no COM apartment, as a service's thread may not.
//     rz_unload_host loaded       CreateModule, then FreeLibrary
//     rz_unload_host initialised  Init, then FreeLibrary
//     rz_unload_host started      Init and Start, then FreeLibrary
//     rz_unload_host stopped      Init, Start, Stop and Uninit, then FreeLibrary
//     rz_unload_host apartment    Init, then Uninit, then FreeLibrary: the endpoint
//                                 subscription has an apartment from Init to Uninit only
//     rz_unload_host notifying    Init on an endpoint enumerator of the host's own, then
//                                 FreeLibrary while a notification is inside the module;
//                                 it goes on once the unload has ended the subscription,
//                                 while the unload waits for it, and finds that none of
//                                 the library's statics has been destroyed yet: the
//                                 library has freed no library (ProductInfo.dll, which
//                                 its product-information loader holds) and deleted no
//                                 critical section (its global lock's among them)
//     rz_unload_host held         as notifying, but the notification needs the loader
//                                 lock to go on: the unload spends its budget and keeps
//                                 the library loaded for it
// It prints how long FreeLibrary took (scripts/benchmark.sh collects the figures). Exit
// codes: 0 when the unload ended as the mode expects, 2 when it gave up on the held
// notification before its budget was spent, 3 when FreeLibrary had not returned after
// kHangMs (the process is ended) or the notification never came back, 4 when the library
// could not be driven, 5 when Init left no apartment for the endpoint subscription, 6 when
// Uninit left one, 7 when the library stayed loaded although nothing of it was left
// running (a worker was not ended, and the library was pinned for it), 8 when it was
// unloaded although the held notification was still inside it, 9 when the library's
// statics were destroyed while the unload still waited for the notification (the
// runtime's exit routines ran before the module's shutdown had ended). A crash (library
// code run after the unmapping) ends it otherwise.
#include "daemon/interfaceprovider.h"
#include "tests/support/importoverride.h"

#include <windows.h>

#include <mmdeviceapi.h>
#include <objbase.h>
#include <winternl.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Only a hang takes this long: the unload's own waits share a budget of 4.5 s.
constexpr DWORD kHangMs = 20000;
// The library's budget for what still runs at unload.
constexpr ULONGLONG kUnloadBudgetMs = 4500;

using CreateModuleFn = void* (*)(const wchar_t* name);

template <class R, class... A>
R CallSlot(void* object, int slot, A... args)
{
    void* const* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<R (*)(void*, A...)>(table[slot])(object, args...);
}

struct Requester final : Common::IInterfaceProvider {
    void* Destroy(unsigned int) override { return this; }
    void* FindInterface(const GUID&) override { return nullptr; }
};

HANDLE g_unloading = nullptr;  // set just before FreeLibrary
HANDLE g_unloaded = nullptr;   // set when it has returned
DWORD g_hostThread = 0;

// Whether the host's thread holds the loader lock (it does while FreeLibrary unloads).
bool HostHoldsLoaderLock()
{
    static const RTL_CRITICAL_SECTION* const lock = [] {
        PROCESS_BASIC_INFORMATION info{};
        NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof(info), nullptr);
        // PEB.LoaderLock, at the same place on Windows and Wine.
        return *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(reinterpret_cast<const BYTE*>(info.PebBaseAddress) +
                                                               0x110);
    }();
    return reinterpret_cast<ULONG_PTR>(lock->OwningThread) == g_hostThread;
}

// What the destructors of the library's statics call, counted as the library calls them:
// its product-information loader frees the libraries it loaded, and its locks delete
// their critical sections.
std::atomic<int> g_freedLibraries{0};
std::atomic<int> g_deletedSections{0};
// The runtime's start-up code deletes its own lock of thread keys as the library's detach
// begins, before it calls the library's entry.
constexpr int kRuntimeSections = 1;

BOOL WINAPI CountedFreeLibrary(HMODULE module)
{
    ++g_freedLibraries;
    return FreeLibrary(module);
}

void WINAPI CountedDeleteCriticalSection(CRITICAL_SECTION* section)
{
    ++g_deletedSections;
    DeleteCriticalSection(section);
}

bool StaticsEnded()
{
    return g_freedLibraries.load() != 0 || g_deletedSections.load() > kRuntimeSections;
}

// The endpoint enumerator of the notifying and held modes: no endpoints. Opening one while
// armed waits until the host is inside FreeLibrary, so that the notification that opened
// it is inside the library when the unload begins. Held, it then asks the loader for a
// module, which it gets once the unload has ended; otherwise it waits until the unload
// has ended the subscription, and looks whether any static of the library was destroyed.
class Enumerator final : public IMMDeviceEnumerator, public IClassFactory {
public:
    std::atomic<IMMNotificationClient*> client{nullptr};
    std::atomic<bool> armed{false};
    bool held = false;
    std::atomic<bool> staticsEndedWhileWaited{false};
    HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE unregistered = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMDeviceEnumerator))
            *out = static_cast<IMMDeviceEnumerator*>(this);
        else if (iid == __uuidof(IClassFactory))
            *out = static_cast<IClassFactory*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override
    {
        return QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice** out) override
    {
        *out = nullptr;
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice** out) override
    {
        *out = nullptr;
        if (armed.exchange(false)) {
            SetEvent(inside);
            WaitForSingleObject(g_unloading, INFINITE);
            while (!HostHoldsLoaderLock() && WaitForSingleObject(g_unloaded, 0) != WAIT_OBJECT_0)
                Sleep(1);
            if (held) {
                GetModuleHandleW(L"kernel32.dll");
            } else if (WaitForSingleObject(unregistered, kHangMs) == WAIT_OBJECT_0) {
                // The unload now waits for this notification to leave the library.
                staticsEndedWhileWaited = StaticsEnded();
            }
        }
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* c) override
    {
        client = c;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override
    {
        client = nullptr;
        SetEvent(unregistered);
        return S_OK;
    }
};

Enumerator g_enumerator;
HANDLE g_registered = nullptr;
HANDLE g_fire = nullptr;

// The platform thread of the notifying and held modes: registers the enumerator class in
// the multithreaded apartment, then delivers one notification when asked.
DWORD WINAPI Notifier(void*)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const CLSID enumeratorClass = __uuidof(MMDeviceEnumerator);
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(enumeratorClass, static_cast<IClassFactory*>(&g_enumerator),
                                     CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
        return 1;
    SetEvent(g_registered);
    WaitForSingleObject(g_fire, INFINITE);
    if (IMMNotificationClient* client = g_enumerator.client.load()) {
        g_enumerator.armed = true;
        client->OnDeviceStateChanged(L"{0.0.0.00000000}.{unload}", DEVICE_STATE_ACTIVE);
    }
    return 0;
}

// Ends the process when FreeLibrary has not returned within the bound; made before the
// unload, since no thread can start while the loader lock is held.
DWORD WINAPI Watchdog(void*)
{
    if (WaitForSingleObject(g_unloaded, kHangMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "FreeLibrary has not returned after %lu ms\n", static_cast<unsigned long>(kHangMs));
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

bool InApartment()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    return CoGetApartmentType(&type, &qualifier) == S_OK;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    const bool held = mode == L"held";
    const bool notifying = held || mode == L"notifying";
    g_enumerator.held = held;
    g_hostThread = GetCurrentThreadId();
    g_unloading = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_unloaded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_fire = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE notifier = nullptr;
    if (notifying) {
        notifier = CreateThread(nullptr, 0, Notifier, nullptr, 0, nullptr);
        if (notifier == nullptr || WaitForSingleObject(g_registered, 10000) != WAIT_OBJECT_0)
            return 4;
    }

    HMODULE library = LoadLibraryW(L"RerezudDaemonModule.dll");
    if (library == nullptr)
        return 4;
    auto createModule =
        reinterpret_cast<CreateModuleFn>(reinterpret_cast<void*>(GetProcAddress(library, "CreateModule")));
    void* wrapper = createModule != nullptr ? createModule(L"Rerezud") : nullptr;
    if (wrapper == nullptr)
        return 4;
    void* module = CallSlot<void*>(wrapper, 2);
    Requester requester;
    CallSlot<void>(module, 2, static_cast<void*>(nullptr));  // SetHost: none
    if (mode != L"loaded" && CallSlot<int>(module, 6, static_cast<void*>(&requester)) != 0)  // Init
        return 4;
    if (mode == L"apartment") {
        if (!InApartment()) {
            std::fprintf(stderr, "no apartment is left for the endpoint subscription\n");
            return 5;
        }
        CallSlot<void>(module, 7, static_cast<void*>(&requester));  // Uninit
        if (InApartment()) {
            std::fprintf(stderr, "the apartment outlives the endpoint subscription\n");
            return 6;
        }
    }
    if ((mode == L"started" || mode == L"stopped") && CallSlot<int>(module, 8, static_cast<void*>(&requester)) != 0)
        return 4;  // Start
    if (mode == L"stopped") {
        CallSlot<void>(module, 9, static_cast<void*>(&requester));  // Stop
        CallSlot<void>(module, 7, static_cast<void*>(&requester));  // Uninit
    }
    if (notifying) {
        if (GetModuleHandleW(L"ProductInfo.dll") == nullptr) {
            std::fprintf(stderr, "the library has not loaded the ProductInfo.dll beside it\n");
            return 4;
        }
        // Kept for the process's life: the library may stay loaded.
        if (!(new RzTest::ImportOverride(library, "kernel32.dll", "FreeLibrary",
                                         reinterpret_cast<void*>(&CountedFreeLibrary)))
                 ->Applied() ||
            !(new RzTest::ImportOverride(library, "kernel32.dll", "DeleteCriticalSection",
                                         reinterpret_cast<void*>(&CountedDeleteCriticalSection)))
                 ->Applied())
            return 4;
        SetEvent(g_fire);
        if (WaitForSingleObject(g_enumerator.inside, 10000) != WAIT_OBJECT_0)
            return 4;
    }

    HANDLE watchdog = CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);
    if (watchdog == nullptr)
        return 4;
    SetEvent(g_unloading);
    const ULONGLONG begin = GetTickCount64();
    FreeLibrary(library);
    const ULONGLONG took = GetTickCount64() - begin;
    SetEvent(g_unloaded);
    WaitForSingleObject(watchdog, INFINITE);
    std::printf("FreeLibrary took %llu ms\n", took);
    std::fflush(stdout);
    const bool loaded = GetModuleHandleW(L"RerezudDaemonModule.dll") != nullptr;
    if (held && !loaded) {
        std::fprintf(stderr, "the library was unloaded with a notification inside it\n");
        return 8;
    }
    if (!held && loaded) {
        std::fprintf(stderr, "the library is still loaded\n");
        return 7;
    }
    if (g_enumerator.staticsEndedWhileWaited) {
        std::fprintf(stderr, "the library's statics were destroyed before its shutdown had ended\n");
        return 9;
    }
    if (notifying && !held && g_freedLibraries.load() == 0) {
        std::fprintf(stderr, "the library's unload was not seen freeing ProductInfo.dll\n");
        return 4;
    }
    // The held notification returns through the library's code now.
    if (notifier != nullptr && WaitForSingleObject(notifier, kHangMs) != WAIT_OBJECT_0)
        return 3;
    if (held && took < kUnloadBudgetMs) {
        std::fprintf(stderr, "the unload gave up before its budget was spent\n");
        return 2;
    }
    return 0;
}
