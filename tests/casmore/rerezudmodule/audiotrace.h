#pragma once

#include "tests/fakes/audio/machine.h"

#include <string>
#include <vector>

namespace RzTest {

// What a call of the code under test into the fake audio stack changes: the count of each
// operation, and every object still referenced with its count (and each notification
// client still registered). Two traces compare equal when no call came in between.
struct AudioTrace {
    std::vector<int> calls;
    std::vector<std::wstring> objects;

    bool operator==(const AudioTrace&) const = default;
};

inline AudioTrace TraceOf(const FakeAudio::Machine& audio)
{
    AudioTrace trace;
    for (int op = 0; op < static_cast<int>(FakeAudio::Op::Count); ++op)
        trace.calls.push_back(audio.Calls(static_cast<FakeAudio::Op>(op)));
    trace.objects = audio.Problems();
    return trace;
}

} // namespace RzTest
