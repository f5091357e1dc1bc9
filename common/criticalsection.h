#pragma once

#include <windows.h>

namespace Common {

// One platform critical section, initialised on construction and deleted on destruction.
// Lock blocks and is recursive for the owning thread; each Lock or successful TryLock is
// balanced by one Unlock on the same thread. The lower-case forms let std::lock_guard and
// std::unique_lock hold it.
class CCriticalSection {
public:
    CCriticalSection();
    virtual ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    virtual void Lock();
    virtual void Unlock();
    // True when entered, without waiting.
    virtual bool TryLock();

    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    CRITICAL_SECTION m_section;
};

} // namespace Common
