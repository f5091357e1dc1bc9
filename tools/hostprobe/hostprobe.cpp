// Drives a module library as the product's host service does: loads it, lists its
// exports and module names, looks up each module's class id, creates the module, gives it
// a host and runs it through Init, Start, Stop and Uninit, printing what happens.
#include "daemon/idaemonhost.h"
#include "daemon/imodule.h"
#include "dynamicmodulehost/idynamicmodule.h"

#include <windows.h>

#include <objbase.h>

#include <cstdint>
#include <cstdio>

namespace {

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

// The host's side: serves no other module and prints each state notification.
class ProbeHost final : public IDaemonHost {
public:
    void Reserved0() override {}
    void Reserved1() override {}
    Daemon::IModule* FindModule(const GUID&) override
    {
        std::printf("  host: FindModule (none served)\n");
        return nullptr;
    }
    void Reserved3() override {}
    int OnModuleStateChanged() override
    {
        std::printf("  host: OnModuleStateChanged, module reads %s\n", module != nullptr ? StateName(module->GetState()) : "?");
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
        std::printf("exports: none\n");
        return;
    }
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::printf("exports: %lu\n", static_cast<unsigned long>(exports->NumberOfNames));
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        std::printf("  %s\n", reinterpret_cast<const char*>(base + names[i]));
}

int DriveModule(const wchar_t* name, CreateModuleFn createModule, GetClsidFn getClsid)
{
    GUID classId = {};
    int rc = getClsid(&classId, name);
    if (rc != 0) {
        std::printf("GetCLSIDFromModuleName(%ls): error %d\n", name, rc);
        return 1;
    }
    wchar_t text[64] = {};
    StringFromGUID2(classId, text, 64);
    std::printf("GetCLSIDFromModuleName(%ls): %ls\n", name, text);

    DynamicModuleHost::IDynamicModule* wrapper = createModule(name);
    if (wrapper == nullptr) {
        std::printf("CreateModule(%ls): null\n", name);
        return 1;
    }
    Daemon::IModule* module = wrapper->GetModule();
    std::printf("CreateModule(%ls): wrapper version 0x%08X, module \"%ls\" (%ls), %s\n", name,
                static_cast<unsigned>(wrapper->GetVersion()), module->GetName(), module->GetDescription(),
                StateName(module->GetState()));

    ProbeHost host;
    host.module = module;
    ProbeRequester requester;
    module->SetHost(&host);
    std::printf("SetHost\n");
    std::printf("Init\n");
    rc = module->Init(&requester);
    std::printf("Init: %d, %s\n", rc, StateName(module->GetState()));
    std::printf("Start\n");
    rc = module->Start(&requester);
    std::printf("Start: %d, %s\n", rc, StateName(module->GetState()));
    std::printf("Stop\n");
    module->Stop(&requester);
    std::printf("Stop: %s\n", StateName(module->GetState()));
    std::printf("Uninit\n");
    module->Uninit(&requester);
    std::printf("Uninit: %s\n", StateName(module->GetState()));
    module->SetHost(nullptr);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: hostprobe <module library>\n");
        return 2;
    }
    // The host service's threads belong to the multithreaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HMODULE library = LoadLibraryW(argv[1]);
    if (library == nullptr) {
        std::fprintf(stderr, "LoadLibraryW failed: %lu\n", GetLastError());
        return 1;
    }
    std::printf("loaded %ls\n", argv[1]);
    PrintExports(library);

    auto createModule = Export<CreateModuleFn>(library, "CreateModule");
    auto getModuleNames = Export<GetModuleNamesFn>(library, "GetModuleNames");
    auto getClsid = Export<GetClsidFn>(library, "GetCLSIDFromModuleName");
    int result = 0;
    if (createModule == nullptr || getModuleNames == nullptr || getClsid == nullptr) {
        std::printf("the module-host exports are missing\n");
        result = 1;
    } else {
        wchar_t names[8][260] = {};
        const int rc = getModuleNames(names, 8);
        std::printf("GetModuleNames: %d\n", rc);
        for (int i = 0; rc == 0 && i < 8 && names[i][0] != L'\0'; ++i) {
            std::printf("  %ls\n", names[i]);
            result |= DriveModule(names[i], createModule, getClsid);
        }
    }
    FreeLibrary(library);
    std::printf("unloaded\n");
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}
