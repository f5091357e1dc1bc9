#pragma once

#include "daemon/amodule.h"
#include "daemon/imoduleeventlistener.h"

namespace Daemon {

// A module whose extension of kind 1 is a listener through which the host asks it to
// start (event code 5) or stop (code 6) itself, as if it had sent the request itself.
// Shares the counts with Start and Stop, so it must not overlap another request.
class AListeningModule : public AModule, public IModuleEventListener {
public:
    // Slot 0 of every interface: destroys nothing (see Common::IInterfaceProvider).
    void* Destroy(unsigned int flags) override;
    // The result of the start for code 5; 0 for every other code and for a null event.
    int OnDaemonEvent(const DaemonEvent* event) override;

protected:
    using AModule::AModule;
    ~AListeningModule() = default;

    void* GetExtension1(int kind, intptr_t a, intptr_t b) override;
};

} // namespace Daemon
