#include "dynamicmodulehost/dynamicmodule.h"

#include "common/errorcodes.h"
#include "common/report.h"

#include <memory>
#include <new>

namespace DynamicModuleHost {

void* CDynamicModule::Destroy(unsigned int)
{
    return this;
}

uint32_t CDynamicModule::GetVersion()
{
    return kVersion;
}

Daemon::IModule* CDynamicModule::GetModule()
{
    return m_module;
}

CDynamicModuleManager& CDynamicModuleManager::Instance()
{
    static CDynamicModuleManager manager;
    return manager;
}

CDynamicModuleManager::~CDynamicModuleManager()
{
    for (auto& [module, wrapper] : m_wrappers)
        delete wrapper;
}

IDynamicModule* CDynamicModuleManager::GetDynamicModuleWrapper(Daemon::IModule* module)
{
    auto found = m_wrappers.find(module);
    if (found != m_wrappers.end())
        return found->second;
    try {
        auto wrapper = std::make_unique<CDynamicModule>(module);
        m_wrappers.emplace(module, wrapper.get());
        return wrapper.release();
    } catch (const std::bad_alloc&) {
        // The report's function name is the one the product's logs have always carried.
        Common::ReportError("DynamicModuleHost::CDynamicModuleManager::GetDynamicModuleM", Common::OutOfMemory,
                            nullptr);
        return nullptr;
    }
}

} // namespace DynamicModuleHost
