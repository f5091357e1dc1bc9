#pragma once

#include "daemon/interfaceprovider.h"

#include <cstdint>

class IDaemonHost;

// What GetState returns (as int).
enum class ModuleState : int {
    NotInitialized = 0,
    Initialized = 1,
    Started = 2,
};

namespace Daemon {

// The interface through which the host and other modules drive a module. Slots 0 and 1
// come from Common::IInterfaceProvider; the order below continues at slot 2 and is fixed.
//
// A requesting object is anything whose slot 1 is FindInterface: a module's IModule or the
// host's daemon manager. Requests to one module must not overlap.
class IModule : public Common::IInterfaceProvider {
public:
    virtual void SetHost(IDaemonHost* host) = 0;                            // 2
    virtual const wchar_t* GetName() = 0;                                   // 3
    virtual const wchar_t* GetDescription() = 0;                            // 4
    virtual int GetState() = 0;                                             // 5: a ModuleState
    virtual int Init(Common::IInterfaceProvider* requester) = 0;            // 6: error code
    virtual void Uninit(Common::IInterfaceProvider* requester) = 0;         // 7
    virtual int Start(Common::IInterfaceProvider* requester) = 0;           // 8: error code
    virtual void Stop(Common::IInterfaceProvider* requester) = 0;           // 9
    virtual intptr_t ForwardHook5(intptr_t a, intptr_t b) = 0;              // 10

protected:
    ~IModule() = default;
};

} // namespace Daemon
