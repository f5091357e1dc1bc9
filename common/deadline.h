#pragma once

#include <windows.h>

namespace Common {

// One end time that several waits share: each waits at most what is left of it, so that
// together they take no longer than the budget.
class Deadline {
public:
    explicit Deadline(DWORD budgetMs) : m_end(GetTickCount64() + budgetMs) {}

    // Milliseconds left, 0 once the end has passed.
    DWORD RemainingMs() const
    {
        const ULONGLONG now = GetTickCount64();
        return now < m_end ? static_cast<DWORD>(m_end - now) : 0;
    }

private:
    ULONGLONG m_end;
};

} // namespace Common
