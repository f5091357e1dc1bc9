#pragma once

#include "daemon/dependency.h"
#include "daemon/extensible.h"
#include "daemon/idaemonhost.h"
#include "daemon/imodule.h"
#include "daemon/imodulehooks.h"

#include <cstdint>
#include <vector>

namespace Common {
template <>
struct ExtensibleTraits<Daemon::IModule> {
    static constexpr const char* kRegisterInterfaceBase =
        "Common::CExtensible<class Daemon::IModule>::RegisterInterfaceBase";
};
} // namespace Common

namespace Daemon {

// The base of every module: implements IModule and IExtensible once, with counted
// lifecycle requests (only the first Init and Start and the last Stop and Uninit take
// effect), dependencies found, initialised and bound through the host, rollback on
// failure, a host notification for every effective change and a level-4 trace line for
// every request. A concrete module overrides the IModuleHooks operations it needs.
//
// No lock: requests to one module must not overlap (the host serialises them). SetHost
// comes before the first Init. The object is owned by the library that made it; its
// destructor frees the dependency list and the registry and stops nothing.
//
// Requests at count 0 (Stop when not started, Uninit when not initialised) are reported
// as error 12 and ignored, so a count never goes below 0 and nothing is released twice.
//
// Send requests through Daemon::IModule: a concrete module's hooks Start and Stop hide
// the requests of the same name in its own scope.
class AModule : public Common::CExtensible<IModule>, public IModuleHooks {
public:
    // Slot 0 of all three interfaces: destroys nothing (see Common::IInterfaceProvider).
    void* Destroy(unsigned int flags) override;

    void SetHost(IDaemonHost* host) override;
    const wchar_t* GetName() override;
    const wchar_t* GetDescription() override;
    int GetState() override;
    int Init(Common::IInterfaceProvider* requester) override;
    void Uninit(Common::IInterfaceProvider* requester) override;
    int Start(Common::IInterfaceProvider* requester) override;
    void Stop(Common::IInterfaceProvider* requester) override;
    intptr_t ForwardHook5(intptr_t a, intptr_t b) override;

    // Kinds 0 to 4 go to GetExtension0 to GetExtension4; any other kind is reported as
    // error 11 and gives null.
    void* GetExtension(int kind, intptr_t a, intptr_t b) override;

protected:
    // Both texts must outlive the module; a null description means the name.
    AModule(const wchar_t* name, const wchar_t* description = nullptr);
    ~AModule();

    // Defaults: nothing to do, no extension, no dependency.
    int Initialize() override;
    int Uninitialize() override;
    int Start() override;
    int Stop() override;
    intptr_t Hook5(intptr_t a) override;
    void* GetExtension0(int kind, intptr_t a, intptr_t b) override;
    void* GetExtension1(int kind, intptr_t a, intptr_t b) override;
    void* GetExtension2(int kind, intptr_t a, intptr_t b) override;
    void* GetExtension3(int kind, intptr_t a, intptr_t b) override;
    void* GetExtension4(int kind, intptr_t a, intptr_t b) override;
    int EnumDependencies(DependencyEnumTarget* target) override;

private:
    static constexpr uint32_t kDependenciesLoaded = 1;

    IModuleHooks& Hooks() { return *this; }
    IModule* Self() { return this; }

    int LoadDependencies();
    int InitDependencies();
    void StopDependencies();
    void UninitDependencies();
    void ForgetDependencies();
    void NotifyHost();
    void LogRequest(const wchar_t* verb, Common::IInterfaceProvider* requester);

    IDaemonHost* m_host = nullptr;
    const wchar_t* m_name;
    const wchar_t* m_description;
    std::vector<DependencyRecord> m_dependencies;
    uint32_t m_flags = 0;
    int m_initCount = 0;
    int m_startCount = 0;
};

} // namespace Daemon
