#pragma once
// Shared by the aircraft.cfg fuzz targets: the simulators' spelling rules written out plainly, a
// character at a time, to check the program's faster searches against; and the section numbers a
// text holds, to check that no change leaves two headers with one number.
#include <map>
#include <string>
#include <string_view>

#include "FuzzCheck.h"

namespace skinwell::fuzz {

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text holds lowerName at `at` in any letter case.
inline bool NameAt(std::string_view text, std::size_t at, std::string_view lowerName)
{
    if (at > text.size() || text.size() - at < lowerName.size())
        return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i)
        if (Lower(text[at + i]) != lowerName[i])
            return false;
    return true;
}

// The first occurrence of lowerName in any letter case at or after `from`.
inline std::size_t FindNoCase(std::string_view text, std::string_view lowerName, std::size_t from = 0)
{
    for (std::size_t at = from; at < text.size(); ++at)
        if (NameAt(text, at, lowerName))
            return at;
    return std::string_view::npos;
}

inline std::size_t CountNoCase(std::string_view text, std::string_view lowerName)
{
    std::size_t count = 0;
    for (std::size_t at = FindNoCase(text, lowerName); at != std::string_view::npos;
         at = FindNoCase(text, lowerName, at + lowerName.size()))
        ++count;
    return count;
}

// How often each section number stands in the text: the decimal digits (leading zeros dropped)
// that follow a "[fltsim." of any letter case directly and are closed by "]".
inline std::map<std::string, int> SectionNumbers(std::string_view text)
{
    std::map<std::string, int> numbers;
    for (std::size_t at = FindNoCase(text, "[fltsim."); at != std::string_view::npos;
         at = FindNoCase(text, "[fltsim.", at + 8)) {
        std::size_t end = at + 8;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end == at + 8 || end == text.size() || text[end] != ']')
            continue;
        std::size_t first = at + 8;
        while (first + 1 < end && text[first] == '0')
            ++first;
        ++numbers[std::string(text.substr(first, end - first))];
    }
    return numbers;
}

// No number stands twice in `after` that did not already stand twice in `before`.
inline bool NoNewRepeatedNumber(std::string_view before, std::string_view after)
{
    const std::map<std::string, int> old = SectionNumbers(before);
    for (const auto &[number, count] : SectionNumbers(after)) {
        const auto was = old.find(number);
        if (count > 1 && (was == old.end() || count > was->second))
            return false;
    }
    return true;
}

inline bool NoRepeatedNumber(std::string_view text)
{
    for (const auto &[number, count] : SectionNumbers(text))
        if (count > 1)
            return false;
    return true;
}

inline std::string_view Trimmed(std::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    return value;
}

// A value as the simulators read it: trimmed, then one pair of enclosing double quotes removed.
inline std::string_view Unquoted(std::string_view raw)
{
    std::string_view value = Trimmed(raw);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace skinwell::fuzz
