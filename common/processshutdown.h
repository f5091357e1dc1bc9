#pragma once

namespace Common {

// True while the process is ending (ExitProcess): the platform has already ended the
// process's other threads, so waiting for one of them would hold the exit for good.
bool IsProcessEnding();

} // namespace Common
