#pragma once

#include <cstdint>

namespace Daemon {

// A module's second interface: its extensions by kind. Slot order is fixed (layout rules:
// Common::IInterfaceProvider).
class IExtensible {
public:
    // Slot 0: deleting destructor; destroys nothing (the module's library owns it).
    virtual void* Destroy(unsigned int flags) = 0;
    // Slot 1: the extension of that kind, or null; a and b are passed through unchanged.
    virtual void* GetExtension(int kind, intptr_t a, intptr_t b) = 0;

protected:
    ~IExtensible() = default;
};

} // namespace Daemon
