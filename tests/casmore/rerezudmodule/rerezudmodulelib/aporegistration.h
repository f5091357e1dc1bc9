#pragma once

#include "audio/apoutils/apodescriptor.h"

#include <initializer_list>
#include <vector>

namespace RzTest {

// Registers the given known APO generations (by variant index: 0 "QuellanV3", 1
// "QuellanAPO4") under HKEY_CLASSES_ROOT\AudioEngine\AudioProcessingObjects, the way the
// resolver finds them, for its lifetime; registrations of the known classes that were
// there before are cleared first, and what it made is removed afterwards. The key is
// shared by the prefix: tests that hold one take the registry-apo lock.
class ApoRegistration {
public:
    explicit ApoRegistration(std::initializer_list<int> variants);
    ~ApoRegistration();
    ApoRegistration(const ApoRegistration&) = delete;
    ApoRegistration& operator=(const ApoRegistration&) = delete;

    // The known descriptor of a generation.
    static APOUtils::ApoDescriptor Known(int variant);

private:
    void RemoveAll();
    bool m_hadParent;
    bool m_hadApoKey;
};

} // namespace RzTest
