#pragma once

#include <guiddef.h>

namespace Daemon {

// The module framework's own ids. Hosts and modules built on the framework share these
// values, so they never change.

// Answered by every framework object (Common::CExtensible) with its main interface.
// {882B483B-83D8-4B36-92FE-F1104864013A}
inline constexpr GUID kBaseInterfaceId = {0x882B483B, 0x83D8, 0x4B36, {0x92, 0xFE, 0xF1, 0x10, 0x48, 0x64, 0x01, 0x3A}};

// Answered by every module with its Daemon::IModule: an object that answers it is a module.
// {A2FFB3A4-68CF-44A0-91C1-E53201933165}
inline constexpr GUID kModuleInterfaceId = {0xA2FFB3A4, 0x68CF, 0x44A0, {0x91, 0xC1, 0xE5, 0x32, 0x01, 0x93, 0x31, 0x65}};

// Answered by the host's daemon manager; modules only ask for it (request trace).
// {5D231D73-AD79-4EB0-9B6A-5DDDA0F96457}
inline constexpr GUID kDaemonManagerId = {0x5D231D73, 0xAD79, 0x4EB0, {0x9B, 0x6A, 0x5D, 0xDD, 0xA0, 0xF9, 0x64, 0x57}};

} // namespace Daemon
