#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace APOUtils {

// The all-zero class-id text: a place in a descriptor that a generation leaves empty.
inline constexpr const wchar_t kNoApoClassId[] = L"{00000000-0000-0000-0000-000000000000}";

// Places of the class ids in ApoDescriptor::classIds.
enum ApoClassIdIndex : int {
    kRenderStreamEffect = 0,  // also the class whose registration marks the generation installed
    kRenderModeEffect = 1,
    kRenderEndpointEffect = 2,
    kCaptureStreamEffect = 3,
    kCaptureModeEffect = 4,
    kCaptureEndpointEffect = 5,
    kRenderOffloadStreamEffect = 6,
    kRenderOffloadModeEffect = 7,
    kApoClassIdCount = 8,
};

// One generation of the product's APOs. Class ids are braced GUID texts of 38
// characters. A default-made descriptor has empty texts and variant index 0.
struct ApoDescriptor {
    std::wstring vendor;  // first key below "Software\" in the product's registry path
    std::wstring name;    // second key of that path
    std::array<std::wstring, kApoClassIdCount> classIds;
    int32_t variantIndex = 0;  // 0 for "QuellanV3", 1 for "QuellanAPO4"

    bool operator==(const ApoDescriptor&) const = default;
};

} // namespace APOUtils
