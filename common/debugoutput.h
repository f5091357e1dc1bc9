#pragma once

namespace Common {

// Write the text and a line feed to the debugger output (OutputDebugString), through a
// shared 2048-character buffer: a longer text is cut and loses its line feed.
// Callers hold the global lock or accept that the buffer is shared.
void DebugOutputA(const char* text);
void DebugOutputW(const wchar_t* text);

// Whether a debugger is attached; asked once per process.
bool IsDebuggerAttached();

} // namespace Common
