#include "casmore/rerezudmodule/rerezudmodulelib/source/impulseresponsedatabase.h"

#include <array>

namespace Rerezud {
namespace {

// Stand-in content of the database's exact size: a fixed pseudo-random sequence
// (xorshift32), built at compile time into the library's read-only data. The product's
// database file replaces it byte for byte; nothing here reads its content.
constexpr std::array<uint8_t, kImpulseResponseDatabaseSize> Generate()
{
    std::array<uint8_t, kImpulseResponseDatabaseSize> bytes{};
    uint32_t state = 0x5EED1B2Du;
    for (uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

constexpr std::array<uint8_t, kImpulseResponseDatabaseSize> kDatabase = Generate();

} // namespace

std::span<const uint8_t, kImpulseResponseDatabaseSize> ImpulseResponseDatabase()
{
    return kDatabase;
}

} // namespace Rerezud
