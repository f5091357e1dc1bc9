#pragma once

#include <cstdint>

namespace Daemon {

// What the host sends to a module's listener; the listener reads only the code.
struct DaemonEvent {
    int32_t code;
};

inline constexpr int32_t kDaemonEventStartModule = 5;
inline constexpr int32_t kDaemonEventStopModule = 6;

// Through this interface (extension kind 1) the host asks a module to start or stop
// itself. Slot order is fixed.
class IModuleEventListener {
public:
    // Slot 0: deleting destructor; destroys nothing (the module's library owns it).
    virtual void* Destroy(unsigned int flags) = 0;
    // Slot 1: an error code.
    virtual int OnDaemonEvent(const DaemonEvent* event) = 0;

protected:
    ~IModuleEventListener() = default;
};

} // namespace Daemon
