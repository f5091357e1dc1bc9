/*
 * Reports each of the machine's problems as a test failure.
 */
#include "tests/fakes/audio/fixture.h"

namespace FakeAudio {

Test::~Test()
{
    for (const std::wstring& problem : audio.Problems())
        ADD_FAILURE() << "fake audio: " << testing::PrintToString(problem);
}

} // namespace FakeAudio
