#pragma once

#include "tests/fakes/sharedmemory/fakesharedmemoryapi.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace RzTest {

// The test's handle on a stand-in QuellanSharedMemory.dll. It loads the file by full path
// and keeps it loaded for its lifetime, so the module under test gets the same instance
// and the records outlive the module's FreeLibrary after a failed initialisation.
class FakeSharedMemory {
public:
    struct Message {
        std::string channel;  // of the client that was sent the message
        std::string data;     // exactly the bytes sent
        uint32_t flags;
    };

    explicit FakeSharedMemory(const std::wstring& path);
    ~FakeSharedMemory();
    FakeSharedMemory(const FakeSharedMemory&) = delete;
    FakeSharedMemory& operator=(const FakeSharedMemory&) = delete;

    bool Loaded() const { return m_control != nullptr; }
    FakeSharedMemoryControl& Control() { return *m_control; }
    std::vector<Message> Messages() const;
    std::vector<std::string> Data() const;
    // Forgets the messages and zeroes the knobs and counts.
    void Reset();
    // Drops the test's reference; true when no other reference kept the file loaded.
    bool UnloadAndCheckGone();

private:
    std::wstring m_path;
    HMODULE m_module = nullptr;
    FakeSharedMemoryControl* m_control = nullptr;
    FakeSharedMemoryMessageFn m_message = nullptr;
    FakeSharedMemoryResetFn m_reset = nullptr;
};

} // namespace RzTest
