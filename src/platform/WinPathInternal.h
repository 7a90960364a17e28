#pragma once
// For the Windows files of this layer: program strings are in the system's ANSI code page and the
// file calls take UTF-16, so names are converted here, at the boundary, and nowhere else.
#include <filesystem>
#include <string>
#include <string_view>

namespace skinwell::detail {

// ANSI code page (GetACP) to UTF-16 and back; a character with no ANSI form becomes '?', never a
// look-alike ("best fit"), as a name must not silently become another name.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The form of a native path that the …W calls take whatever its length: absolute (against the
// working folder) with the "\\?\" prefix ("\\?\UNC\" for a share), so that a path longer than
// MAX_PATH works. The path is taken as ResolvePath made it; nothing is normalised again.
std::wstring LongPath(const std::filesystem::path &native);

} // namespace skinwell::detail
