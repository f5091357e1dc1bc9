#pragma once

// The host's one output stream: its own lines and every line written to the debugger
// output in its process (by the module above all), in the order they happen, each once.

#include <string>
#include <vector>

namespace HostProbe {

// Prints one line of the host's own (printf format, no line feed needed) and flushes it.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// From now on every text written with OutputDebugStringW/A by any thread of the process
// is printed as "  debug| " lines. Without a debugger the platform raises an exception for
// each text; a vectored handler prints it and ends it there, so nothing raises it again.
void EchoDebuggerOutput();

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// A wide text as UTF-8, for Say.
std::string Utf8(const wchar_t* text);

} // namespace HostProbe
