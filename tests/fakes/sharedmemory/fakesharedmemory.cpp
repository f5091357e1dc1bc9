// Stand-in for the product's QuellanSharedMemory.dll: "CreateClient" makes a client that
// records every message it is sent, with its channel, for the test to read back.
#include "tests/fakes/sharedmemory/fakesharedmemoryapi.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

FakeSharedMemoryControl g_control{};

struct Message {
    std::string channel;
    std::string data;
    uint32_t flags;
};

std::mutex g_mutex;
std::vector<Message> g_messages;

bool TakeOne(volatile LONG& counter)
{
    for (LONG n = counter; n > 0; n = counter)
        if (InterlockedCompareExchange(&counter, n - 1, n) == n)
            return true;
    return false;
}

// Laid out as the product's client is: Send in the first slot, Initialise in the fifth,
// three operations the module never calls between them. Declared here on its own, not
// taken from the module's header, so that a slot mistake there shows.
class Client {
public:
    explicit Client(const char* channel) : m_channel(channel != nullptr ? channel : "") {}

    virtual int Send(const void* data, uint64_t length, uint32_t flags)
    {
        if (g_control.throwOnSend)
            throw std::runtime_error("send failed");
        std::lock_guard<std::mutex> lock(g_mutex);
        g_messages.push_back({m_channel, std::string(static_cast<const char*>(data), length), flags});
        return 1;
    }
    virtual void Unused2() { std::abort(); }
    virtual void Unused3() { std::abort(); }
    virtual void Unused4() { std::abort(); }
    virtual bool Initialise()
    {
        InterlockedIncrement(&g_control.initialiseCalls);
        if (GetEnvironmentVariableW(kFakeSharedMemoryThrowOnInitialiseVariable, nullptr, 0) != 0)
            throw std::runtime_error("initialise failed");
        return !TakeOne(g_control.initialiseFailures);
    }

private:
    std::string m_channel;
};

size_t CopyCut(const std::string& text, char* out, size_t capacity)
{
    if (out != nullptr && capacity > 0) {
        const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return text.size();
}

} // namespace

extern "C" {

#ifndef FAKE_SHAREDMEMORY_NO_CREATECLIENT
__declspec(dllexport) Client* CreateClient(const char* channel)
{
    InterlockedIncrement(&g_control.createCalls);
    if (TakeOne(g_control.createFailures))
        return nullptr;
    return new Client(channel);  // the module never releases a client
}
#endif

__declspec(dllexport) FakeSharedMemoryControl* FakeSharedMemory_Control()
{
    return &g_control;
}

__declspec(dllexport) size_t FakeSharedMemory_Message(size_t index, char* data, size_t capacity, char* channel,
                                                      size_t channelCapacity, uint32_t* flags)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (index >= g_messages.size())
        return SIZE_MAX;
    const Message& m = g_messages[index];
    CopyCut(m.channel, channel, channelCapacity);
    if (flags != nullptr)
        *flags = m.flags;
    return CopyCut(m.data, data, capacity);
}

__declspec(dllexport) void FakeSharedMemory_Reset()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.clear();
    g_control = FakeSharedMemoryControl{};
}

} // extern "C"
