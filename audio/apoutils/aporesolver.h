#pragma once

#include "audio/apoutils/apodescriptor.h"

#include <cstdint>
#include <map>
#include <vector>

namespace APOUtils {

// Knows the product's APO generations and finds which of them is registered under
// HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects. Nothing is cached: every lookup
// reads the registry again. Safe to call from any thread.
class APOResolver {
public:
    // Fills the known-APO list ("QuellanV3", then "QuellanAPO4") if it is empty.
    static void InitKnownAPOs();

    // A copy of the known-APO list; empty until InitKnownAPOs has run.
    static std::vector<ApoDescriptor> KnownAPOs();

    // Files a copy of every known generation whose render stream effect class is
    // registered under its variant index, replacing what is there. 0 when the map holds
    // at least one entry afterwards; otherwise 3, reported ("No APO available").
    static int GetInstalledAPOs(std::map<int32_t, ApoDescriptor>& installed);

    // The generation to use: "QuellanAPO4" when registered, else "QuellanV3". 0 with the
    // descriptor copied into out; otherwise the error (reported once), out untouched.
    static int GetSystemAPO(ApoDescriptor& out);
};

} // namespace APOUtils
