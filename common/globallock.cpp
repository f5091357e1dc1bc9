#include "common/globallock.h"

#include <windows.h>

namespace Common {
namespace {

struct GlobalSection {
    CRITICAL_SECTION cs;
    bool alive;
    GlobalSection() : alive(true) { InitializeCriticalSectionAndSpinCount(&cs, 0); }
    ~GlobalSection()
    {
        alive = false;
        DeleteCriticalSection(&cs);
    }
};

GlobalSection& Section()
{
    static GlobalSection section;
    return section;
}

} // namespace

CGlobalLock::CGlobalLock() : m_held(false)
{
    GlobalSection& s = Section();
    if (s.alive) {
        EnterCriticalSection(&s.cs);
        m_held = true;
    }
}

CGlobalLock::~CGlobalLock()
{
    if (m_held)
        LeaveCriticalSection(&Section().cs);
}

} // namespace Common
