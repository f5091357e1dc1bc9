#pragma once

#include <guiddef.h>

#include <vector>

namespace Daemon {
class IModule;
}

// DependencyRecord::flags bit: the module works without this dependency.
inline constexpr int kDependencyOptional = 1;

// One dependency of a module.
struct DependencyRecord {
    GUID classId;              // class id of the module depended on
    Daemon::IModule* module;   // found through the host; null until loaded
    GUID interfaceId;          // interface to bind from it; all zero when out is null
    void** out;                // where the bound interface is stored, or null
    int flags;                 // kDependencyOptional
};

// The collector that Daemon::AModule hands to IModuleHooks::EnumDependencies. Modules built
// elsewhere call it through its virtual table, so its two slots are fixed.
class DependencyEnumTarget final {
public:
    DependencyEnumTarget() = default;
    DependencyEnumTarget(const DependencyEnumTarget&) = delete;
    DependencyEnumTarget& operator=(const DependencyEnumTarget&) = delete;

    // Slot 0: deleting destructor. The target lives on its module's stack: destroys nothing.
    virtual void* Destroy(unsigned int flags);
    // Slot 1: appends a record with no module yet; with out null nothing will be bound and
    // the interface id is recorded as all zero. 0, or 4 (reported) when the record cannot
    // be added.
    virtual int RegisterDependency(const GUID& classId, const GUID& interfaceId, void** out, int flags);

    std::vector<DependencyRecord>& Records() { return m_records; }

private:
    std::vector<DependencyRecord> m_records;
};
