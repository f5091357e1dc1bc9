#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "dynamicmodulehost/dynamicmodule.h"
#include "dynamicmodulehost/moduletable.h"

namespace DynamicModuleHost {

namespace {

struct ModuleTable {
    ModuleTableEntry rows[2];
};

ModuleTable BuildModuleTable()
{
    ModuleTable table = {};
    table.rows[0].classId = Rerezud::kDaemonModuleClassId;
    // The module first: its exit routine is then registered before the manager's, so at
    // unload the wrappers go before the module they point to.
    Daemon::IModule* module = &Rerezud::CDaemonModule::GetInstance().Module();
    table.rows[0].wrapper = CDynamicModuleManager::Instance().GetDynamicModuleWrapper(module);
    return table;
}

} // namespace

const ModuleTableEntry* GetModuleTable()
{
    static const ModuleTable table = BuildModuleTable();
    return table.rows;
}

} // namespace DynamicModuleHost
