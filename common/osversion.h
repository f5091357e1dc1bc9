#pragma once

namespace Common {

// True on Windows 7 (at least 6.1 and not at least 6.2), as the platform's version check
// answers: a program without a manifest declaring newer systems is told an older version.
bool IsWindows7();

} // namespace Common
