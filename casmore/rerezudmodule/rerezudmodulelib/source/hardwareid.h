#pragma once

#include <string>

namespace Rerezud {

// The short hardware id that keys the endpoint lists: the second component of the device
// path (between the first and the second backslash), without a trailing "&REV_nnnn" part.
// An id that does not have that shape is returned unchanged. Case-sensitive; no failure.
std::wstring ShortenHardwareId(const std::wstring& hardwareId);

} // namespace Rerezud
