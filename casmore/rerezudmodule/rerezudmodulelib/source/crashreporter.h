#pragma once

#include "casmore/rerezudmodule/rerezudmodulelib/source/crashreportclient.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace Rerezud {

// The module's crash-report channel: the client that QuellanSharedMemory.dll, beside this
// library, makes for the product's channel, with the attempts made to create it. The
// module object owns one. Every operation is safe from any thread, lets no exception out,
// and stays silent when the sibling library is missing or fails: breadcrumbs and reports
// are then dropped. A created client, and its library, are kept until the process ends.
class CCrashReporter {
public:
    using SleepFunction = std::function<void(uint32_t milliseconds)>;

    static constexpr int32_t kMaxAttempts = 3;
    static constexpr int32_t kRetryDelayMs = 500;

    // Looks for the sibling library in this library's own folder and sleeps with Sleep.
    CCrashReporter();
    // Looks in libraryFolder (ending in a separator; empty: no folder known) and waits
    // between the attempts of an exception report with sleep.
    CCrashReporter(std::wstring libraryFolder, SleepFunction sleep);
    CCrashReporter(const CCrashReporter&) = delete;
    CCrashReporter& operator=(const CCrashReporter&) = delete;

    // One attempt to create the client; a created one replaces the stored one.
    void InitCrashReportClient() noexcept;
    // Sends text (without its terminator), first trying once to create a missing client
    // while fewer than kMaxAttempts attempts were made.
    void SendBreadcrumb(const char* text) noexcept;
    // Call inside a handler only: sends "error-" and the text of the standard exception
    // being handled. A missing client is tried for again up to kMaxAttempts times, each
    // try followed by a kRetryDelayMs pause, so the caller can be held for 1.5 s. Other
    // exceptions are neither sent nor passed on.
    void ReportCurrentException() noexcept;
    // With QLSVC_SENTRY_DEBUGGER set, reports a test exception "Test exception from Rerezud!".
    void RaiseTestExceptionIfRequested() noexcept;

    bool HasClient() const;
    int32_t AttemptsMade() const;

private:
    void InitLocked();
    const std::wstring& LibraryFolder() const;

    // Serialises creation and sending: the hooks run on the host's thread and the event
    // handler on the audio notification threads.
    mutable std::mutex m_mutex;
    CrashReportClient* m_client = nullptr;
    const int32_t m_maxAttempts = kMaxAttempts;
    const int32_t m_retryDelayMs = kRetryDelayMs;
    int32_t m_attemptsMade = 0;
    bool m_ownFolder;
    std::wstring m_libraryFolder;
    SleepFunction m_sleep;
};

} // namespace Rerezud
