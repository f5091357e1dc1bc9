#pragma once

#include "dynamicmodulehost/idynamicmodule.h"

#include <map>

namespace DynamicModuleHost {

// The one wrapper implementation: holds its module without owning it.
class CDynamicModule final : public IDynamicModule {
public:
    static constexpr uint32_t kVersion = 0x01010000;

    explicit CDynamicModule(Daemon::IModule* module) : m_module(module) {}
    CDynamicModule(const CDynamicModule&) = delete;
    CDynamicModule& operator=(const CDynamicModule&) = delete;

    void* Destroy(unsigned int flags) override;
    uint32_t GetVersion() override;
    Daemon::IModule* GetModule() override;

private:
    Daemon::IModule* m_module;
};

// Owns one wrapper per module for the life of the library. Built on first use; its
// destructor (an exit routine of the library, run at unload) frees every wrapper.
//
// No lock of its own: only the one-time building of the module table calls it.
class CDynamicModuleManager {
public:
    static CDynamicModuleManager& Instance();

    CDynamicModuleManager() = default;
    ~CDynamicModuleManager();
    CDynamicModuleManager(const CDynamicModuleManager&) = delete;
    CDynamicModuleManager& operator=(const CDynamicModuleManager&) = delete;

    // The module's wrapper, made on the first call for that module. Null, after reporting
    // error 1, when memory runs out; nothing is kept then.
    IDynamicModule* GetDynamicModuleWrapper(Daemon::IModule* module);

private:
    std::map<Daemon::IModule*, CDynamicModule*> m_wrappers;
};

} // namespace DynamicModuleHost
