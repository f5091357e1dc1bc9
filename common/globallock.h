#pragma once

namespace Common {

// Scoped guard over the one process-wide recursive lock that serialises the reporter,
// the log writers and their shared text buffers. It is taken last: nothing else is
// locked while it is held. Created on first use; gone when the library unloads, after
// which guards are no-ops (unload runs on one thread under the loader lock).
class CGlobalLock {
public:
    CGlobalLock();
    ~CGlobalLock();
    CGlobalLock(const CGlobalLock&) = delete;
    CGlobalLock& operator=(const CGlobalLock&) = delete;

private:
    bool m_held;
};

} // namespace Common
