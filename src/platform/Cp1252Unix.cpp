/*
 * Converts program text as fixed Windows-1252, whatever the system's locale is.
 */
#include "platform/Cp1252.h"

namespace skinwell {

std::string ProgramTextToUtf8(std::string_view text) { return Cp1252ToUtf8(text); }

std::string Utf8ToProgramText(std::string_view text) { return Utf8ToCp1252(text); }

} // namespace skinwell
