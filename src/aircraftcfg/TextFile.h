#pragma once
// The one way the program reads and rewrites text files (aircraft.cfg, installerinfo.txt).
#include <string>
#include <string_view>

namespace skinwell {

// The line rules of LoadTextFile on raw bytes: lines end at LF or CR LF, a lone CR is dropped,
// Ctrl-Z ends the text at a line start and ends its line inside one; every line comes back
// followed by CR LF.
std::string DecodeTextBytes(std::string_view bytes);

// Reads the file at a program path and decodes it; failures throw FileError.
std::string LoadTextFile(std::string_view path);

// Writes the text unchanged. The new text goes to a file beside the old one that is renamed over
// it, so a failure while writing leaves the old file as it was. A read-only file fails with
// "File access denied" before anything is written.
void SaveTextFile(std::string_view path, std::string_view text);

} // namespace skinwell
