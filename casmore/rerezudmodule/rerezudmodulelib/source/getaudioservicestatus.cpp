#include "casmore/rerezudmodule/rerezudmodulelib/source/daemonmodule.h"
#include "common/report.h"
#include "common/uniqueresource.h"

namespace Rerezud {

int CDaemonModule::GetAudioServiceStatus(DWORD& state, SC_HANDLE serviceManager)
{
    constexpr const char* kFunction = "Rerezud::CDaemonModule::GetAudioServiceStatus";
    Common::UniqueScHandle manager(serviceManager);
    Common::UniqueScHandle service(OpenServiceW(manager.Get(), L"Audiosrv", SERVICE_QUERY_STATUS));
    if (!service) {
        manager.Reset();
        return Common::ReportError(kFunction, Common::CannotOpen, nullptr);
    }
    SERVICE_STATUS_PROCESS status = {};
    DWORD needed = 0;
    BOOL queried = QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                        sizeof(status), &needed);
    service.Reset();
    manager.Reset();
    if (!queried)
        return Common::ReportError(kFunction, Common::InvalidOperation, nullptr);
    state = status.dwCurrentState;
    return Common::NoError;
}

} // namespace Rerezud
