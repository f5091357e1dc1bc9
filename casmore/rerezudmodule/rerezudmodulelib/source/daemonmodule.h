#pragma once

#include "audio/vendordetection/vendorfeatures.h"

#include <windows.h>

#include <mmdeviceapi.h>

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

    // Starts the companion app with a device pop-up for the endpoint: "/device_popup", then
    // "/render" (eRender) or "/capture" (any other flow), "/supported_device" when supported,
    // and the endpoint id, one blank between each. The app id is the product id followed by
    // "_r8kd41fz37hwp!App". 0 once the app was activated (S_OK); 2 (reported) when the
    // activation manager cannot be had or the activation answers anything else; 11
    // (reported, nothing started) for a product id that is no package name or an endpoint
    // id that cannot stand as one argument. Initialises COM for itself; any thread.
    static int LaunchProduct(EDataFlow flow, bool supported, const std::wstring& endpointId);

    // Imports the built-in device profiles of the endpoint's device into the settings
    // server through its expert control, when the machine's maker ships that device (vendor
    // codes 7 and 8) and the hardware id holds its USB id (upper case). Writes each profile
    // into the temporary folder's "<product id>\QSX" as "1.qsx", "2.qsx"... and imports it;
    // every call writes and imports them again. True only when every profile was imported;
    // false without a report or COM call for any other device, and false after a report
    // when the control cannot be created, an import fails (the later profiles are then
    // neither written nor imported) or a profile file is refused; false, not reported, when
    // the control refuses the product. Throws std::filesystem::filesystem_error when the
    // profile folder cannot be made. Initialises COM for itself; any thread. Calls for the
    // device run one at a time, as they write the same files.
    static bool InstallDevice(VendorDetection::VendorCode vendorCode, std::wstring hardwareId);
};

} // namespace Rerezud
