// Drives a module library as the product's host service does, on Wine's own audio
// endpoints: loads it, lists its exports and module names, looks up each module's class
// id, creates the module, gives it a host and runs it through Init, Start, Stop and
// Uninit. While the module is started it makes a second render endpoint Wine's default
// output once. It prints what happens, the module's debugger output among it, and at the
// end what the module left: its list files and the values it set on each endpoint.
//
// Usage: hostprobe [--mark-capture MARKER CLASSID] [--hold SECONDS] LIBRARY
//   --mark-capture  before loading, gives the capture endpoint the marks of an earlier
//                   installation: CLASSID as its stream effect and MARKER as its marker
//   --hold          keeps the module started that many seconds (default 2; the
//                   companion-app pre-launch comes 30 s after Start)
#include "daemon/idaemonhost.h"
#include "daemon/imodule.h"
#include "dynamicmodulehost/idynamicmodule.h"
#include "tools/hostprobe/output.h"
#include "tools/hostprobe/policyconfigadapter.h"
#include "tools/hostprobe/summary.h"
#include "tools/hostprobe/wineendpoints.h"

#include <windows.h>

#include <objbase.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using HostProbe::Say;
using HostProbe::Utf8;

using CreateModuleFn = DynamicModuleHost::IDynamicModule* (*)(const wchar_t* name);
using GetModuleNamesFn = int (*)(wchar_t (*names)[260], uint64_t count);
using GetClsidFn = int (*)(GUID* classId, const wchar_t* name);

template <class Fn>
Fn Export(HMODULE library, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

const char* StateName(int state)
{
    switch (state) {
    case 0: return "not initialised";
    case 1: return "initialised";
    case 2: return "started";
    default: return "unknown";
    }
}

struct Options {
    const wchar_t* library = nullptr;
    const wchar_t* marker = nullptr;
    const wchar_t* markClassId = nullptr;
    DWORD holdMilliseconds = 2000;
};

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--mark-capture") == 0 && i + 2 < argc) {
            options.marker = argv[++i];
            options.markClassId = argv[++i];
        } else if (std::wcscmp(argv[i], L"--hold") == 0 && i + 1 < argc) {
            options.holdMilliseconds = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10) * 1000);
        } else if (argv[i][0] != L'-' && options.library == nullptr) {
            options.library = argv[i];
        } else {
            return false;
        }
    }
    return options.library != nullptr;
}

// The host's side: serves no other module and prints each state notification.
class ProbeHost final : public IDaemonHost {
public:
    void Reserved0() override {}
    void Reserved1() override {}
    Daemon::IModule* FindModule(const GUID&) override
    {
        Say("  host: FindModule (none served)");
        return nullptr;
    }
    void Reserved3() override {}
    int OnModuleStateChanged() override
    {
        Say("  host: OnModuleStateChanged, module reads %s", module != nullptr ? StateName(module->GetState()) : "?");
        return 0;
    }
    Daemon::IModule* module = nullptr;
};

// The requesting object of the host's lifecycle requests.
class ProbeRequester final : public Common::IInterfaceProvider {
public:
    void* Destroy(unsigned int) override { return this; }
    void* FindInterface(const GUID&) override { return nullptr; }
};

void PrintExports(HMODULE module)
{
    auto base = reinterpret_cast<const BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0) {
        Say("exports: none");
        return;
    }
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    Say("exports: %lu", static_cast<unsigned long>(exports->NumberOfNames));
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        Say("  %s", reinterpret_cast<const char*>(base + names[i]));
}

// The render endpoint that is the default (isDefault), or the first one that is not.
const HostProbe::Endpoint* FindRender(const std::vector<HostProbe::Endpoint>& endpoints, bool isDefault)
{
    for (const HostProbe::Endpoint& e : endpoints) {
        if (e.flow == eRender && e.isDefault == isDefault)
            return &e;
    }
    return nullptr;
}

// While the module is started: a render endpoint other than the default becomes the
// default output once, then the module stays started until the hold time has passed.
void WhileStarted(const HostProbe::Endpoint* other, DWORD holdMilliseconds)
{
    const ULONGLONG started = GetTickCount64();
    if (other == nullptr) {
        Say("no default-device change");
    } else {
        HostProbe::DefaultChangeWatch watch(true);
        if (watch.ChangeDefaultOutput(*other, 10000))
            Say("default-device change delivered");
    }
    const ULONGLONG passed = GetTickCount64() - started;
    if (passed < holdMilliseconds) {
        Say("holding the module started for %lu ms", static_cast<unsigned long>(holdMilliseconds - passed));
        Sleep(static_cast<DWORD>(holdMilliseconds - passed));
    }
}

int DriveModule(const wchar_t* name, CreateModuleFn createModule, GetClsidFn getClsid,
                const HostProbe::Endpoint* newDefault, DWORD holdMilliseconds)
{
    GUID classId = {};
    int rc = getClsid(&classId, name);
    if (rc != 0) {
        Say("GetCLSIDFromModuleName(%s): error %d", Utf8(name).c_str(), rc);
        return 1;
    }
    wchar_t text[64] = {};
    StringFromGUID2(classId, text, 64);
    Say("GetCLSIDFromModuleName(%s): %s", Utf8(name).c_str(), Utf8(text).c_str());

    DynamicModuleHost::IDynamicModule* wrapper = createModule(name);
    if (wrapper == nullptr) {
        Say("CreateModule(%s): null", Utf8(name).c_str());
        return 1;
    }
    Daemon::IModule* module = wrapper->GetModule();
    Say("CreateModule(%s): wrapper version 0x%08X, module \"%s\" (%s), %s", Utf8(name).c_str(),
        static_cast<unsigned>(wrapper->GetVersion()), Utf8(module->GetName()).c_str(),
        Utf8(module->GetDescription()).c_str(), StateName(module->GetState()));

    ProbeHost host;
    host.module = module;
    ProbeRequester requester;
    module->SetHost(&host);
    Say("SetHost");
    Say("Init");
    rc = module->Init(&requester);
    Say("Init: %d, %s", rc, StateName(module->GetState()));
    Say("Start");
    rc = module->Start(&requester);
    Say("Start: %d, %s", rc, StateName(module->GetState()));
    WhileStarted(newDefault, holdMilliseconds);
    Say("Stop");
    module->Stop(&requester);
    Say("Stop: %s", StateName(module->GetState()));
    Say("Uninit");
    module->Uninit(&requester);
    Say("Uninit: %s", StateName(module->GetState()));
    module->SetHost(nullptr);
    return 0;
}

int RunLibrary(const Options& options, const HostProbe::Endpoint* newDefault)
{
    HMODULE library = LoadLibraryW(options.library);
    if (library == nullptr) {
        Say("LoadLibraryW failed: %lu", GetLastError());
        return 1;
    }
    Say("loaded %s", Utf8(options.library).c_str());
    PrintExports(library);

    auto createModule = Export<CreateModuleFn>(library, "CreateModule");
    auto getModuleNames = Export<GetModuleNamesFn>(library, "GetModuleNames");
    auto getClsid = Export<GetClsidFn>(library, "GetCLSIDFromModuleName");
    int result = 0;
    if (createModule == nullptr || getModuleNames == nullptr || getClsid == nullptr) {
        Say("the module-host exports are missing");
        result = 1;
    } else {
        wchar_t names[8][260] = {};
        const int rc = getModuleNames(names, 8);
        Say("GetModuleNames: %d", rc);
        for (int i = 0; rc == 0 && i < 8 && names[i][0] != L'\0'; ++i) {
            Say("  %s", Utf8(names[i]).c_str());
            result |= DriveModule(names[i], createModule, getClsid, newDefault, options.holdMilliseconds);
        }
    }
    FreeLibrary(library);
    Say("unloaded");
    return result;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: hostprobe [--mark-capture MARKER CLASSID] [--hold SECONDS] LIBRARY\n");
        return 2;
    }
    // Lines end in a line feed alone, as on the Linux side that reads them.
    _setmode(_fileno(stdout), _O_BINARY);
    HostProbe::EchoDebuggerOutput();
    // The host service's threads belong to the multithreaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HRESULT registered = HostProbe::RegisterPolicyConfig();
    if (FAILED(registered))
        Say("policy-config class not registered: 0x%08lX", static_cast<unsigned long>(registered));
    else
        Say("policy-config class registered in this process, over Wine's endpoint property stores");

    const std::vector<HostProbe::Endpoint> endpoints = HostProbe::ListEndpoints();
    HostProbe::PrintEndpoints(endpoints);
    if (options.marker != nullptr) {
        const HostProbe::Endpoint* capture = nullptr;
        for (const HostProbe::Endpoint& e : endpoints) {
            if (e.flow == eCapture && capture == nullptr)
                capture = &e;
        }
        if (capture == nullptr)
            Say("earlier installation: no capture endpoint to mark");
        else
            HostProbe::MarkEarlierInstallation(*capture, options.marker, options.markClassId);
    }

    int result = 0;
    {
        // Wine tells a change only once its notification thread watches; that thread
        // starts with the process's first registration, which this watch makes before the
        // module's.
        const HostProbe::Endpoint* newDefault = FindRender(endpoints, false);
        const HostProbe::Endpoint* oldDefault = FindRender(endpoints, true);
        HostProbe::DefaultChangeWatch early(false);
        if (newDefault != nullptr && (oldDefault == nullptr || !early.WaitUntilWineWatches(*oldDefault, 10000)))
            newDefault = nullptr;
        result = RunLibrary(options, newDefault);
    }

    HostProbe::PrintListFiles();
    HostProbe::PrintValuesSet(endpoints);
    Say("Wine cannot reach these paths of the module: new endpoints appearing (Wine raises no endpoint-added or "
        "state notifications), the companion app (no app activation manager), the settings server (not "
        "installed)");
    HostProbe::ResetDefaultOutput();
    HostProbe::UnregisterPolicyConfig();
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}
