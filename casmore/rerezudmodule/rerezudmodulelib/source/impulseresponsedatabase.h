#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Rerezud {

inline constexpr size_t kImpulseResponseDatabaseSize = 151888;

// The binaural impulse-response database that this library carries for the settings
// server, in the server's own format; it is uploaded unchanged. Read-only data of the
// library, valid for its whole life; any thread.
std::span<const uint8_t, kImpulseResponseDatabaseSize> ImpulseResponseDatabase();

} // namespace Rerezud
