#pragma once

#include <cstdint>

namespace Daemon {
class IModule;
}

namespace DynamicModuleHost {

// The wrapper that CreateModule hands the host; the host takes the module's IModule from
// it. It crosses the library boundary with the host compiler's layout: one slot per
// operation in declaration order, slot 0 standing for the deleting destructor, so it
// declares no virtual destructor.
class IDynamicModule {
public:
    // Slot 0. Wrappers belong to the library (the wrapper manager frees them at unload):
    // implementations destroy nothing and return the object's address.
    virtual void* Destroy(unsigned int flags) = 0;
    // Slot 1: the version of this wrapper interface, 0x01010000.
    virtual uint32_t GetVersion() = 0;
    // Slot 2: the module; never null.
    virtual Daemon::IModule* GetModule() = 0;

protected:
    ~IDynamicModule() = default;
};

} // namespace DynamicModuleHost
