#pragma once

namespace RzTest {

// Makes the allocation after the next `skip` ones (through operator new, on any thread)
// throw std::bad_alloc, once.
void FailAllocationAfter(int skip);
// How many allocations are still let through before the armed failure; negative once it
// has happened or when none is armed. FailAllocationAfter(-1) disarms.
int AllocationsBeforeFailure();

} // namespace RzTest
