#include "aircraftcfg/FltsimSection.h"

#include <string>

namespace skinwell {

namespace {
constexpr std::string_view kFltsim = "[fltsim.";
constexpr std::string_view kGeneral = "[General]";
constexpr std::string_view kBlockStart = "\r\n\r\n";
} // namespace

std::size_t CountFltsimSections(std::string_view configText)
{
    std::size_t count = 0;
    for (std::size_t at = configText.find(kFltsim); at != std::string_view::npos;
         at = configText.find(kFltsim, at + kFltsim.size()))
        ++count;
    return count;
}

InsertedSection InsertFltsimSection(std::string_view configText, std::string_view descriptor)
{
    InsertedSection result;

    // The placeholder is characters 9 and 10 (indexes 8 and 9), as far as the descriptor has
    // them; the number goes where they stood, or at the end of a shorter descriptor.
    const std::string number = std::to_string(CountFltsimSections(configText));
    const std::size_t headLength = descriptor.size() < 8 ? descriptor.size() : 8;
    const std::size_t tailStart = descriptor.size() < 10 ? descriptor.size() : 10;
    std::string &numbered = result.numberedDescriptor;
    numbered.reserve(descriptor.size() + number.size());
    numbered.append(descriptor.substr(0, headLength));
    numbered.append(number);
    numbered.append(descriptor.substr(tailStart));

    // The block goes in front of the two characters before the first "[General]" (as a rule the
    // CR LF ending the line above); with no "[General]", or one among the first three
    // characters, in front of the whole text.
    const std::size_t general = configText.find(kGeneral);
    const std::size_t insertAt = (general == std::string_view::npos || general < 2) ? 0 : general - 2;

    std::string &text = result.configText;
    text.reserve(configText.size() + kBlockStart.size() + numbered.size());
    text.append(configText.substr(0, insertAt));
    text.append(kBlockStart);
    text.append(numbered);
    text.append(configText.substr(insertAt));
    return result;
}

} // namespace skinwell
