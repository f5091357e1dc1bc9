#pragma once

#include "tests/fakes/audio/machine.h"

#include <gtest/gtest.h>

namespace FakeAudio {

// Fixture with a fresh machine per test. After the test and its derived fixture's members
// are gone, it fails the test when any fake COM object is still referenced, was released
// too often or used after release, or a notification client is left registered.
class Test : public testing::Test {
protected:
    ~Test() override;
    Machine audio;
};

} // namespace FakeAudio
