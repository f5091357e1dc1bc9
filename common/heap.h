#pragma once

#include <cstddef>

namespace Common {

// Frees a block of the process heap; returns the platform's success flag.
bool ProcessHeapFree(void* block);

// Copies count bytes and returns the destination.
void* CopyBytes(void* destination, const void* source, size_t count);

} // namespace Common
