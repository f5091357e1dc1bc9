#pragma once

#include <windows.h>

#include <string>

namespace Rerezud {

// The launcher module.
class CDaemonModule {
public:
    // The endpoint's hardware id (the device-string property, key 39 or else key 2). 0 with
    // the id set; 2 after a report when the endpoint cannot be opened or has no such string,
    // leaving the id as it was. Initialises COM for itself; any thread.
    static int GetDeviceHWID(const wchar_t* endpointId, std::wstring& hardwareId);

    // The current state of the "Audiosrv" service (SERVICE_RUNNING is 4). Takes ownership of
    // the service-control-manager handle and closes it in every case. 0 with the state set;
    // 5 (reported) when the service cannot be opened, 12 (reported) when its status cannot
    // be queried.
    static int GetAudioServiceStatus(DWORD& state, SC_HANDLE serviceManager);
};

} // namespace Rerezud
