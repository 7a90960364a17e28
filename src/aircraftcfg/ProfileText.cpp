#include "aircraftcfg/ProfileText.h"

#include <cstring>

namespace skinwell::profile {

namespace {

constexpr std::string_view kUiVariation = "ui_variation";
// The entries are found by the "_" of "ui_variation": far rarer in an aircraft.cfg than its "u",
// and the same in every letter case.
constexpr std::size_t kUnderscoreAt = 2;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

bool HasNameAt(std::string_view text, std::size_t at, std::string_view lowerName)
{
    if (at > text.size() || text.size() - at < lowerName.size())
        return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i)
        if (LowerAscii(text[at + i]) != lowerName[i])
            return false;
    return true;
}

std::size_t FindBracketName(std::string_view text, std::string_view lowerName, std::size_t from)
{
    const char *data = text.data();
    while (from < text.size()) {
        const void *bracket = std::memchr(data + from, '[', text.size() - from);
        if (!bracket)
            return npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char *>(bracket) - data);
        if (HasNameAt(text, at, lowerName))
            return at;
        from = at + 1;
    }
    return npos;
}

UiEntry FindUiEntry(std::string_view text, std::size_t from)
{
    const char *data = text.data();
    for (std::size_t at = from + kUnderscoreAt; at < text.size();) {
        const void *underscore = std::memchr(data + at, '_', text.size() - at);
        if (!underscore)
            break;
        const std::size_t found = static_cast<std::size_t>(static_cast<const char *>(underscore) - data);
        const std::size_t key = found - kUnderscoreAt;
        if (HasNameAt(text, key, kUiVariation)) {
            std::size_t equals = key + kUiVariation.size();
            while (equals < text.size() && IsBlank(text[equals]))
                ++equals;
            if (equals < text.size() && text[equals] == '=')
                return {key, equals + 1};
        }
        at = found + 1;
    }
    return {};
}

std::string_view UiEntryValue(std::string_view text, const UiEntry &entry, const UiEntry &next)
{
    // A value never runs into the next entry: a line packed with entries would otherwise list the
    // rest of itself once per entry, and the list would grow with the square of the line.
    std::size_t end = text.find_first_of("\r\n", entry.value);
    if (end == npos || (next.key != npos && next.key < end))
        end = next.key == npos ? text.size() : next.key;
    return ProfileValue(text.substr(entry.value, end - entry.value));
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view ProfileValue(std::string_view raw)
{
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

KeyValue LineKeyValue(std::string_view line, std::string_view lowerKey)
{
    const std::size_t equals = line.find('=');
    if (equals == npos)
        return {};
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    if (key.size() != lowerKey.size() || !HasNameAt(key, 0, lowerKey))
        return {};
    return {true, ProfileValue(line.substr(equals + 1))};
}

} // namespace skinwell::profile
