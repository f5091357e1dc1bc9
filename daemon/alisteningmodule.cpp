#include "daemon/alisteningmodule.h"

#include "common/errorcodes.h"

namespace Daemon {

void* AListeningModule::Destroy(unsigned int flags)
{
    return AModule::Destroy(flags);
}

int AListeningModule::OnDaemonEvent(const DaemonEvent* event)
{
    if (event == nullptr)
        return Common::NoError;
    IModule& self = *this;
    switch (event->code) {
    case kDaemonEventStartModule:
        return self.Start(&self);
    case kDaemonEventStopModule:
        self.Stop(&self);
        return Common::NoError;
    default:
        return Common::NoError;
    }
}

void* AListeningModule::GetExtension1(int, intptr_t, intptr_t)
{
    return static_cast<IModuleEventListener*>(this);
}

} // namespace Daemon
