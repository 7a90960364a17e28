/*
 * Pure string helpers that shape what the user sees: the message of an error box and the program's
 * title.
 */
#include "platform/ErrorText.h"

#include "platform/Cp1252.h"

namespace skinwell {

std::string ErrorBoxText(std::string_view text)
{
    std::string result(text);
    // Bytes compare unsigned, as the Windows program's ANSI characters do.
    if (!result.empty() && static_cast<unsigned char>(result.back()) > static_cast<unsigned char>('.'))
        result += '.';
    return result;
}

std::string ProgramTitle(std::string_view exeFileName)
{
    // Without a full stop, find gives npos and substr keeps the whole name.
    std::string_view name = exeFileName.substr(0, exeFileName.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = LowerCp1252(title[i]);
    return title;
}

} // namespace skinwell
