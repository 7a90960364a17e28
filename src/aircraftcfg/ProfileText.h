#pragma once
// How the simulators read aircraft.cfg: as a Windows profile file, whose section and key names
// match in any letter case and whose keys and values may have blanks and tabs around them. The
// searches below hold those rules for the few names the program looks for ("[fltsim.",
// "[General]", "ui_variation", "texture"); all of them are ASCII, so ASCII case folding is the
// whole of the matching.
#include <cstddef>
#include <string>
#include <string_view>

namespace skinwell::profile {

constexpr std::size_t npos = std::string_view::npos;

// Whether text at `at` holds `lowerName` in any letter case; `lowerName` is lower-case ASCII.
bool HasNameAt(std::string_view text, std::size_t at, std::string_view lowerName);

// The position of the first occurrence at or after `from` of a name that begins with "[" (such
// as "[fltsim." or "[general]", given in lower case), in any letter case; npos when there is none.
std::size_t FindBracketName(std::string_view text, std::string_view lowerName, std::size_t from = 0);

// One livery entry: "ui_variation" in any letter case, none or more blanks or tabs, "=".
struct UiEntry {
    std::size_t key = npos;   // where "ui_variation" begins; npos when there is no entry
    std::size_t value = npos; // right after its "="
};

// The first entry whose "ui_variation" begins at or after `from`.
UiEntry FindUiEntry(std::string_view text, std::size_t from = 0);

// The entry's shown value: the text after its "=" up to the line end (CR or LF) or up to the
// next entry's "ui_variation" on the same line, whichever comes first, then trimmed and unquoted
// as ProfileValue does. `next` is the next entry (FindUiEntry from the value's start).
std::string_view UiEntryValue(std::string_view text, const UiEntry &entry, const UiEntry &next);

// A value as a profile file gives it: blanks and tabs removed at both ends, then one pair of
// enclosing double quotes removed.
std::string_view ProfileValue(std::string_view raw);

// Blanks and tabs removed at both ends.
std::string_view TrimBlanks(std::string_view text);

// Whether the line (without its line end) is a key line whose key, the text before its first "="
// with blanks and tabs trimmed, is `lowerKey` in any letter case; and then its value, the text
// after that "=" as ProfileValue gives it.
struct KeyValue {
    bool found = false;
    std::string_view value;
};
KeyValue LineKeyValue(std::string_view line, std::string_view lowerKey);
// The same for the first line of a text (lines end at LF, a CR before it is no part of the line)
// that is such a key line: a descriptor's own value of a key.
KeyValue FirstKeyValue(std::string_view text, std::string_view lowerKey);

} // namespace skinwell::profile
