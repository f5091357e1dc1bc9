#pragma once

#include <windows.h>

// The module handle of the library (or program) that contains this code. Takes no
// reference; never null (falls back to the image base after reporting the failure).
HMODULE GetCurrentModule();
