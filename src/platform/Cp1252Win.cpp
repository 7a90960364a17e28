/*
 * Converts between the system's ANSI code page and UTF-8, with UTF-16 as the step between.
 */
#include "platform/Cp1252.h"

#include "platform/WinPathInternal.h"

namespace skinwell {

std::string ProgramTextToUtf8(std::string_view text) { return detail::WideToUtf8(detail::AnsiToWide(text)); }

std::string Utf8ToProgramText(std::string_view text) { return detail::WideToAnsi(detail::Utf8ToWide(text)); }

} // namespace skinwell
