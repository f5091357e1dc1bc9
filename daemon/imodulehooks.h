#pragma once

#include <cstdint>

class DependencyEnumTarget;

// What a concrete module adds to Daemon::AModule. Only the base class calls these, and
// only on effective lifecycle steps (the first Init and Start, the last Stop and Uninit).
// Slot order is fixed. Hooks must not throw.
class IModuleHooks {
public:
    virtual void* Destroy(unsigned int flags) = 0;                              // 0
    virtual int Initialize() = 0;                                               // 1
    virtual int Uninitialize() = 0;                                             // 2: result not used
    virtual int Start() = 0;                                                    // 3
    virtual int Stop() = 0;                                                     // 4: result not used
    virtual intptr_t Hook5(intptr_t a) = 0;                                     // 5
    // 6 to 10: the extension getters for kinds 0 to 4, given GetExtension's arguments.
    virtual void* GetExtension0(int kind, intptr_t a, intptr_t b) = 0;
    virtual void* GetExtension1(int kind, intptr_t a, intptr_t b) = 0;
    virtual void* GetExtension2(int kind, intptr_t a, intptr_t b) = 0;
    virtual void* GetExtension3(int kind, intptr_t a, intptr_t b) = 0;
    virtual void* GetExtension4(int kind, intptr_t a, intptr_t b) = 0;
    // 11: registers the module's dependencies with the target; an error code.
    virtual int EnumDependencies(DependencyEnumTarget* target) = 0;

protected:
    ~IModuleHooks() = default;
};
