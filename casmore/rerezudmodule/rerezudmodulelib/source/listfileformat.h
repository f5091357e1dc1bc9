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

// The value of the first line whose text before its first colon equals key, scanned as
// the lookups always have: the key part runs to the next colon, even across a line
// without one, and the value to the line end. False when no line matches.
bool FindListedValue(const std::wstring& text, const std::wstring& key, std::wstring& value);
