#include "common/heap.h"

#include <windows.h>

#include <cstring>

namespace Common {

bool ProcessHeapFree(void* block)
{
    return HeapFree(GetProcessHeap(), 0, block) != FALSE;
}

void* CopyBytes(void* destination, const void* source, size_t count)
{
    return count == 0 ? destination : std::memcpy(destination, source, count);
}

} // namespace Common
