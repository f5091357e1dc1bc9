#include "common/criticalsection.h"

namespace Common {

CCriticalSection::CCriticalSection()
{
    InitializeCriticalSection(&m_section);
}

CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(&m_section);
}

void CCriticalSection::Lock()
{
    EnterCriticalSection(&m_section);
}

void CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_section);
}

bool CCriticalSection::TryLock()
{
    return TryEnterCriticalSection(&m_section) != FALSE;
}

} // namespace Common
