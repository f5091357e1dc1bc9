#pragma once

#include <cstdint>
#include <functional>

// How long a list writer waits for what another process holds, attempt by attempt: the
// list's copy while another writer holds it, and the list while a reader keeps it from
// being replaced. Tests give few attempts and a sleep of their own.
struct ListRetry {
    using SleepFunction = std::function<void(uint32_t milliseconds)>;

    // Another writer holds the copy while it reads, writes and moves, and may take it again
    // at once for its next update: the copy is asked for often, so that the waiter finds
    // it free between two updates.
    int copyAttempts = 1000;
    uint32_t copyPauseMs = 1;
    // A reader in another process can keep the file from being replaced for a moment.
    int moveAttempts = 50;
    uint32_t movePauseMs = 10;
    // Called for each pause between two attempts; null: Sleep.
    SleepFunction sleep;
};
