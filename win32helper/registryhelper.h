#pragma once

#include <windows.h>

#include <cstdint>

namespace Win32Helper {

// Registry access with the program's error codes. Every key is opened with
// KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, so the 64-bit view is used also from a 32-bit
// process. Keys handed out belong to the caller, who closes them (RegCloseKey).
// Failures are reported once, here; expected misses come back as success with notFound.
namespace RegistryHelper {

// 0, with key set and notFound false, or with a null key and notFound true when the
// sub-key does not exist (not reported); 5 (reported) for any other failure.
int TryOpenSubKey(HKEY parent, const wchar_t* subKey, HKEY* key, bool& notFound);

// As TryOpenSubKey, but a missing sub-key is an error: 14, reported with the path.
int OpenSubKey(HKEY parent, const wchar_t* subKey, HKEY* key);

// Reads a REG_BINARY value into data, whose size in bytes is the low 32 bits of *size.
// 0: read, *size set to the value's size, *notFound false; or the value does not exist:
// *notFound true, data and *size untouched (not reported). Reported errors: 10 when the
// buffer is too small (*size then holds the size needed), 11 for a null key or a value
// of another type, 16 when the key was deleted, 2 for any other failure of the read.
// notFound may be null.
int TryGetBinaryValue(HKEY key, const wchar_t* valueName, void* data, uint64_t* size, bool* notFound);

} // namespace RegistryHelper
} // namespace Win32Helper
