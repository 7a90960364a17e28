#pragma once
// Taking a livery's section out of an aircraft.cfg text again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

// The livery entries of the whole text, in text order: every "ui_variation" in any letter case
// followed by none or more blanks or tabs and "=" (the next search starts after that "="). Each
// value is the text after the "=" up to the line end (or up to the next entry, where one follows
// on the same line), blanks and tabs removed at both ends and one pair of enclosing double quotes
// removed.
std::vector<std::string> ListUiVariations(std::string_view configText);

// The value of the k-th livery entry (k counted from 0) as ListUiVariations gives it, without
// listing the others; nullopt when there is no k-th entry.
std::optional<std::string_view> UiVariationAt(std::string_view configText, int k);

struct RemovedSection {
    std::string configText;   // the text without the section
    std::string textureValue; // the value of the section's first key line whose key is "texture"
                              // in any letter case, trimmed and unquoted as the livery entries'
                              // values are; empty when the section has none
};

// Removes the section that holds the k-th livery entry (k counted from 0, entries as
// ListUiVariations finds them). The section is headed by the last line beginning with "[fltsim."
// (in any letter case) at or above that entry and ends with its last line that holds something
// (not empty, not blanks alone, not a "//" or ";" comment) before the next line beginning with
// "["; the cut takes it and the one empty line after it, if there is one. nullopt, with nothing
// changed, when there is no k-th entry or it lies in no [fltsim. section (above the first one, in
// another kind of section, or in the comments after a section's last line).
std::optional<RemovedSection> RemoveFltsimSection(std::string_view configText, int k);
// The same on a text the caller gives away: cut in its own buffer, which becomes the result's
// configText, so no second text of the file's size is made. The text stays the caller's, as it
// was, when nullopt is returned.
std::optional<RemovedSection> RemoveFltsimSection(std::string &&configText, int k);
inline std::optional<RemovedSection> RemoveFltsimSection(const char *configText, int k)
{
    return RemoveFltsimSection(std::string_view(configText), k);
}

// Every "[fltsim." of the text in any letter case, in text order, gets the number 0, 1, 2, ... in
// place of the characters up to its next "]"; the header keeps its letters.
std::string RenumberFltsimSections(std::string_view configText);
// The same on a text the caller gives away: renumbered in its own buffer where the numbers do
// not grow (as after a removal), so no second text of the file's size is made.
std::string RenumberFltsimSections(std::string &&configText);
inline std::string RenumberFltsimSections(const char *configText)
{
    return RenumberFltsimSections(std::string_view(configText));
}

// Whether a texture value names a livery folder of its own inside the product folder: not empty,
// not dots and blanks alone, no "\" or "/".
bool IsOwnTextureFolderValue(std::string_view textureValue);

// The header (up to its "]") of the first livery section of the text, a section headed by a line
// that begins with "[fltsim." in any letter case, whose texture value (its first key line whose
// key is "texture", as RemoveFltsimSection takes it) names the same folder as textureValue;
// nullopt when no section does. Texture values are taken as the simulator reads them (trimmed,
// one pair of quotes removed: as RemovedSection and profile::LineKeyValue give them), and two
// name one folder when the names "texture." + value are equal without regard to case once the
// trailing dots and blanks that Windows drops from a name are gone.
std::optional<std::string> SectionUsingTextureFolder(std::string_view configText, std::string_view textureValue);

} // namespace skinwell
