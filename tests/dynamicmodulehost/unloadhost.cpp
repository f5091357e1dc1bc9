// A host that unloads the shipped library without the lifecycle's last steps. Its own
// thread has no COM apartment, as a service's thread may not.
//     rz_unload_host started      Init and Start, then FreeLibrary
//     rz_unload_host initialised  Init, then FreeLibrary
//     rz_unload_host notifying    Init on an endpoint enumerator of the host's own, then
//                                 FreeLibrary while a notification is inside the module,
//                                 which needs the loader lock to go on
//     rz_unload_host apartment    Init, then Uninit, then FreeLibrary: the endpoint
//                                 subscription has an apartment from Init to Uninit only
// Exit codes: 0 when FreeLibrary returned within the bound and the process went on
// normally, 2 when FreeLibrary took longer, 3 when it had not returned by then (the process
// is ended) or the notification never came back, 4 when the library could not be driven,
// 5 when Init left no apartment for the endpoint subscription, 6 when Uninit left one. A
// crash (library code run after the unmapping) ends it otherwise.
#include "daemon/interfaceprovider.h"

#include <windows.h>

#include <mmdeviceapi.h>
#include <objbase.h>
#include <winternl.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Every wait at unload shares 5 s; the rest is slack for a loaded machine.
constexpr DWORD kBoundMs = 7000;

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

// The endpoint enumerator of the notifying mode: no endpoints; opening one while armed
// waits until the host is inside FreeLibrary and then asks the loader for a module, so the
// notification that opened it stays inside the library until the unload has ended.
class Enumerator final : public IMMDeviceEnumerator, public IClassFactory {
public:
    std::atomic<IMMNotificationClient*> client{nullptr};
    std::atomic<bool> armed{false};
    HANDLE inside = CreateEventW(nullptr, TRUE, FALSE, nullptr);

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
            GetModuleHandleW(L"kernel32.dll");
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
        return S_OK;
    }
};

Enumerator g_enumerator;
HANDLE g_registered = nullptr;
HANDLE g_fire = nullptr;

// The notifying mode's platform thread: registers the enumerator class in the
// multithreaded apartment, then delivers one notification when asked.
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
    if (WaitForSingleObject(g_unloaded, kBoundMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "FreeLibrary has not returned after %lu ms\n", static_cast<unsigned long>(kBoundMs));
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
    const bool notifying = mode == L"notifying";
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
    if (CallSlot<int>(module, 6, static_cast<void*>(&requester)) != 0)  // Init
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
    if (mode == L"started" && CallSlot<int>(module, 8, static_cast<void*>(&requester)) != 0)  // Start
        return 4;
    if (notifying) {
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
    // The notification returns through the library's code now.
    if (notifier != nullptr && WaitForSingleObject(notifier, 10000) != WAIT_OBJECT_0)
        return 3;
    return took <= kBoundMs ? 0 : 2;
}
