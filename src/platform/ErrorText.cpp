#include "platform/ErrorText.h"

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
    std::string_view name = exeFileName.substr(0, exeFileName.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(title[i]);
        if (c >= 'A' && c <= 'Z')
            title[i] = static_cast<char>(c - 'A' + 'a');
        // Windows-1252 upper-case letters: 0xC0-0xDE except 0xD7, and Š Œ Ž Ÿ
        else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
            title[i] = static_cast<char>(c + 0x20);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            title[i] = static_cast<char>(c + 0x10);
        else if (c == 0x9F)
            title[i] = static_cast<char>(0xFF);
    }
    return title;
}

} // namespace skinwell
