#pragma once

namespace RzTest {

// Makes the allocation after the next `skip` ones (through operator new, on any thread)
// throw std::bad_alloc, once.
void FailAllocationAfter(int skip);

} // namespace RzTest
