#pragma once

#include <string>
#include <vector>

// The list files' stored form, shared with the product's other programs: one byte per
// character (0 to 255), no byte-order mark, CR LF after every line written; a lone LF
// also ends a line on reading.

// The file's bytes as characters of the same values, each CR LF read as one LF.
std::wstring DecodeListText(const std::string& bytes);

// The lines of decoded text, without their ends; text after the last line end is a line.
std::vector<std::wstring> SplitListLines(const std::wstring& text);

// Appends the stored bytes of one line and its CR LF. False, with bytes untouched, when the line
// holds a character that the format cannot keep: above 255, or a CR or LF, which would
// read back as a line end.
bool EncodeListLine(const std::wstring& line, std::string& bytes);

// Appends a line read from a file (DecodeListText) as it was, with CR LF.
void AppendStoredLine(const std::wstring& line, std::string& bytes);

// The one key rule of the list files, for lookups and writes alike: a line's key is the
// text before its first colon and its value the rest of the line; a line without a colon
// has none. False for such a line.
bool SplitListLine(const std::wstring& line, std::wstring& key, std::wstring& value);

// The key of a line given to be written: empty when the line has no valid form (see
// ParseEndpointLine) or nothing before its first colon.
std::wstring KeyOfNewLine(const std::wstring& line);

// The value of the first line of decoded text whose key equals key. False when no line
// has that key.
bool FindListedValue(const std::wstring& text, const std::wstring& key, std::wstring& value);
