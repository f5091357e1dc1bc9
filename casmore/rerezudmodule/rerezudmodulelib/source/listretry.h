#pragma once

#include <cstdint>
#include <functional>

// How long a list writer waits for what another process holds: the list's copy while
// another writer holds it, and the list while a reader keeps it from being replaced.
// Each wait ends at a deadline on a monotonic clock, however long its pauses really last
// (on Windows a pause of 1 ms sleeps a whole timer tick of about 15.6 ms). Tests give a
// pause and a clock of their own.
struct ListRetry {
    using SleepFunction = std::function<void(uint32_t milliseconds)>;
    using ClockFunction = std::function<uint64_t()>;

    // Another writer holds the copy while it reads, writes and moves, and may take it again
    // at once for its next update: the copy is asked for often, so that the waiter finds
    // it free between two updates.
    uint32_t copyWaitMs = 1000;
    uint32_t copyPauseMs = 1;
    // A reader in another process can keep the file from being replaced for a moment.
    uint32_t moveWaitMs = 500;
    uint32_t movePauseMs = 10;
    // Called for each pause between two attempts; null: Sleep.
    SleepFunction sleep;
    // Milliseconds on a clock that never goes back; null: GetTickCount64.
    ClockFunction clock;
};

// One wait of a ListRetry, from construction to its deadline: the caller makes an
// attempt, and while Over is false pauses and makes the next one.
class CRetryWait {
public:
    // retry must outlive the wait.
    CRetryWait(const ListRetry& retry, uint32_t waitMs, uint32_t pauseMs);

    // Whether the deadline has passed, so that the attempt just made was the last.
    bool Over() const;
    // One pause between two attempts.
    void Pause() const;

private:
    uint64_t Now() const;

    const ListRetry& m_retry;
    uint32_t m_pauseMs;
    uint64_t m_end;
};
