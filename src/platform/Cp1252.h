#pragma once
// Program strings are bytes in Windows-1252, as the Windows program has them.
// These convert at the boundaries: file names (UTF-8 on Linux) and shown text (Qt).
#include <string>
#include <string_view>

namespace skinwell {

// Every byte has a UTF-8 form; the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 to Windows-1252; a character with no Windows-1252 form, or a malformed
// sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view text);

// One Unicode code point to Windows-1252, '?' where it has none.
char CodePointToCp1252(char32_t codePoint);

// Program text to UTF-8 and back in the program's code page, for text shown through Qt: on Linux
// Windows-1252 (the functions above), on Windows the system's ANSI code page (GetACP), which is
// Windows-1252 on a Western system. A character without a form there becomes '?'.
std::string ProgramTextToUtf8(std::string_view text);
std::string Utf8ToProgramText(std::string_view text);

// The lower case of one Windows-1252 byte: A-Z, the capitals 0xC0-0xDE (but the sign 0xD7) and
// the four capitals among 0x80-0x9F; every other byte as it is.
char LowerCp1252(char c);

} // namespace skinwell
