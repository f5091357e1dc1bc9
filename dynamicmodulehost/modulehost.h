#pragma once

#include "dynamicmodulehost/moduletable.h"

#include <guiddef.h>

#include <cstdint>

namespace DynamicModuleHost {

// One slot of the names array that GetModuleNames fills.
inline constexpr uint64_t kModuleNameSlotLength = 260;
using ModuleNameSlot = wchar_t[kModuleNameSlotLength];

// The bodies of the library's exports over GetModuleTable(). Any thread, also at once:
// the table is read-only once built. Failures are reported once, here. A failure to
// build the table (memory exhausted) is reported and answered as by an empty table's
// caller: null, or error 1.

// The wrapper of the module of that name (case-insensitive for A to Z only), or of the
// first module for a null name or "*"; null after reporting error 14 when there is none.
IDynamicModule* CreateModule(const wchar_t* name);
// Does nothing: wrappers and modules live until the library unloads.
void ReleaseModule();
// Copies each module's name with its terminator into one slot of names; slots after the
// last name are untouched. 0; 10 (reported) when the slots run out or a name does not fit
// one (names copied before stay); 11 (reported) for a null array with a count above 0.
int GetModuleNames(ModuleNameSlot* names, uint64_t count);
// The class id of the module of exactly that name. 0 with classId written; 14 (reported)
// when there is none; 11 (reported) for a null pointer.
int GetCLSIDFromModuleName(GUID* classId, const wchar_t* name);

// The same over a given table (tests hand in tables of their own).
IDynamicModule* CreateModuleFromTable(const ModuleTableEntry* table, const wchar_t* name);
int GetModuleNamesFromTable(const ModuleTableEntry* table, ModuleNameSlot* names, uint64_t count);
int GetCLSIDFromTable(const ModuleTableEntry* table, GUID* classId, const wchar_t* name);

} // namespace DynamicModuleHost
