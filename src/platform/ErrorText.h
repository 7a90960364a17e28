#pragma once
#include <string>
#include <string_view>

namespace skinwell {

// The text of an error box: a full stop is added when the last character sorts after ".".
std::string ErrorBoxText(std::string_view text);

// The program's title from its own file name: up to the first full stop, the first letter
// as stored and the rest in lower case ("SKINWELL.EXE" -> "Skinwell").
std::string ProgramTitle(std::string_view exeFileName);

} // namespace skinwell
