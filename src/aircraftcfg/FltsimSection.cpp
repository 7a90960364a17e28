#include "aircraftcfg/FltsimSection.h"

#include <string>

#include "aircraftcfg/ProfileText.h"

namespace skinwell {

namespace {

constexpr std::string_view kFltsim = "[fltsim.";
constexpr std::string_view kGeneral = "[general]";
constexpr std::string_view kBlockStart = "\r\n\r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether decimal a (no leading zeros) is below decimal b (no leading zeros).
bool Below(std::string_view a, std::string_view b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Decimal digits plus one; numbers of any length, as a file may hold them.
std::string PlusOne(std::string_view number)
{
    std::string result(number);
    for (std::size_t i = result.size(); i-- > 0;) {
        if (result[i] != '9') {
            ++result[i];
            return result;
        }
        result[i] = '0';
    }
    return "1" + result;
}

} // namespace

std::size_t CountFltsimSections(std::string_view configText)
{
    std::size_t count = 0;
    for (std::size_t at = profile::FindBracketName(configText, kFltsim); at != profile::npos;
         at = profile::FindBracketName(configText, kFltsim, at + kFltsim.size()))
        ++count;
    return count;
}

std::string NextFltsimNumber(std::string_view configText)
{
    std::size_t count = 0;
    std::string_view highest; // without leading zeros
    bool anyNumber = false;
    for (std::size_t at = profile::FindBracketName(configText, kFltsim); at != profile::npos;
         at = profile::FindBracketName(configText, kFltsim, at + kFltsim.size())) {
        ++count;
        const std::size_t digits = at + kFltsim.size();
        std::size_t end = digits;
        while (end < configText.size() && IsDigit(configText[end]))
            ++end;
        if (end == digits || end == configText.size() || configText[end] != ']')
            continue;
        std::size_t first = digits;
        while (first + 1 < end && configText[first] == '0')
            ++first;
        const std::string_view number = configText.substr(first, end - first);
        if (!anyNumber || Below(highest, number))
            highest = number;
        anyNumber = true;
    }
    const std::string byCount = std::to_string(count);
    if (!anyNumber)
        return byCount;
    const std::string byNumber = PlusOne(highest);
    return Below(byNumber, byCount) ? byCount : byNumber;
}

InsertedSection InsertFltsimSection(std::string_view configText, std::string_view descriptor)
{
    InsertedSection result;

    // The placeholder is characters 9 and 10 (indexes 8 and 9), as far as the descriptor has
    // them; the number goes where they stood, or at the end of a shorter descriptor.
    const std::string number = NextFltsimNumber(configText);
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
    const std::size_t general = profile::FindBracketName(configText, kGeneral);
    const std::size_t insertAt = (general == profile::npos || general < 2) ? 0 : general - 2;

    std::string &text = result.configText;
    text.reserve(configText.size() + kBlockStart.size() + numbered.size());
    text.append(configText.substr(0, insertAt));
    text.append(kBlockStart);
    text.append(numbered);
    text.append(configText.substr(insertAt));
    return result;
}

} // namespace skinwell
