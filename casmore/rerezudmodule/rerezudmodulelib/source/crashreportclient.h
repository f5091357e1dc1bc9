#pragma once

#include <cstdint>

// The client object that the product's QuellanSharedMemory.dll returns from "CreateClient".
// Its slots are the library's contract: Send is the first, Initialise the fifth; the three
// between them are never called. It crosses the library boundary, so it declares no
// destructor, and the module never releases one.
class CrashReportClient {
public:
    // Sends one message of length bytes (no terminator); flags are 0. Result unused.
    virtual int Send(const void* data, uint64_t length, uint32_t flags) = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    // Prepares the client; true (non-zero) when it can be used.
    virtual bool Initialise() = 0;

protected:
    ~CrashReportClient() = default;
};

// "CreateClient"(channel name) of QuellanSharedMemory.dll.
extern "C" {
using CreateCrashReportClientFn = CrashReportClient* (*)(const char* channel);
}
