#pragma once

#include "dynamicmodulehost/idynamicmodule.h"

#include <guiddef.h>

namespace DynamicModuleHost {

// One module that the library offers. A row whose wrapper is null ends the table.
struct ModuleTableEntry {
    GUID classId;
    IDynamicModule* wrapper;  // owned by CDynamicModuleManager
};

// The library's module table: its first row. Built on the first call, under the
// runtime's thread-safe initialisation of statics (which constructs the modules), and
// read-only afterwards. Defined by the library that holds the modules; may throw
// std::bad_alloc while it is first built.
const ModuleTableEntry* GetModuleTable();

} // namespace DynamicModuleHost
