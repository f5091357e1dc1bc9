#pragma once

// What the stand-in QuellanSharedMemory.dll offers its tests, besides "CreateClient".

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Knobs the test sets and counts the fake keeps, shared through FakeSharedMemory_Control.
struct FakeSharedMemoryControl {
    volatile LONG createFailures;      // so many next CreateClient calls return null
    volatile LONG initialiseFailures;  // so many next Initialise calls return 0
    volatile LONG throwOnSend;         // Send throws std::runtime_error while set
    volatile LONG createCalls;
    volatile LONG initialiseCalls;
};

extern "C" {
using FakeSharedMemoryControlFn = FakeSharedMemoryControl* (*)();
// Length of message index, copied (cut to capacity) with the channel of the client that
// got it and its flags; SIZE_MAX when there is no such message.
using FakeSharedMemoryMessageFn = size_t (*)(size_t index, char* data, size_t capacity, char* channel,
                                            size_t channelCapacity, uint32_t* flags);
// Forgets the messages and zeroes every knob and count.
using FakeSharedMemoryResetFn = void (*)();
}

// Initialise throws std::runtime_error while this variable is set. A variable, not a knob:
// the test must not hold the library itself when the module frees it after the throw.
constexpr const wchar_t* kFakeSharedMemoryThrowOnInitialiseVariable = L"RZ_FAKE_SHAREDMEMORY_THROW_ON_INITIALISE";

constexpr const char* kFakeSharedMemoryControlExport = "FakeSharedMemory_Control";
constexpr const char* kFakeSharedMemoryMessageExport = "FakeSharedMemory_Message";
constexpr const char* kFakeSharedMemoryResetExport = "FakeSharedMemory_Reset";
