#pragma once

// The file name of this process's executable without directory and extension, or
// "unknown" when its path cannot be read. Computed once; the text lives as long as the
// process. Any thread.
const wchar_t* GetHostProcessName();
