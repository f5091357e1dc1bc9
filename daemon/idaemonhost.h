#pragma once

#include <guiddef.h>

namespace Daemon {
class IModule;
}

// The host service's interface as modules see it. The host lives outside this library;
// modules call slots 2 and 4 only, the others keep their places.
class IDaemonHost {
public:
    virtual void Reserved0() = 0;                                      // 0
    virtual void Reserved1() = 0;                                      // 1
    // The daemon's module of that class, or null.
    virtual Daemon::IModule* FindModule(const GUID& classId) = 0;      // 2
    virtual void Reserved3() = 0;                                      // 3
    // Called at the end of every effective lifecycle step; its result is not used.
    virtual int OnModuleStateChanged() = 0;                            // 4

protected:
    ~IDaemonHost() = default;
};
