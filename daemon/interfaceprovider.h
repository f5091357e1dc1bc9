#pragma once

#include <guiddef.h>

namespace Common {

// The first two slots of every framework interface that the host and the modules pass
// each other, and all that a requesting object of a lifecycle request must offer.
//
// These interfaces cross the library boundary with the host compiler's layout: one slot
// per operation in declaration order, slot 0 standing for its deleting destructor. They
// declare no virtual destructor (GCC would give it two slots) and overload no operation.
class IInterfaceProvider {
public:
    // Slot 0, the deleting destructor of the host's compiler. Framework objects belong to
    // whoever made them (a module is a static of its library, a dependency collector lives
    // on its module's stack), never to the caller of an interface: implementations destroy
    // and free nothing and return the object's address.
    virtual void* Destroy(unsigned int flags) = 0;
    // Slot 1: the interface registered under the id, or null. Never fails.
    virtual void* FindInterface(const ::GUID& interfaceId) = 0;

protected:
    ~IInterfaceProvider() = default;
};

} // namespace Common
