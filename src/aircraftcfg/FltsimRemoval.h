#pragma once
// Taking a livery's section out of an aircraft.cfg text again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

// The "ui_variation=" values of the whole text, in text order (each up to its line's CR, or to the
// next "ui_variation=" where one follows on the same line).
std::vector<std::string> ListUiVariations(std::string_view configText);

struct RemovedSection {
    std::string configText;   // the text without the section
    std::string textureValue; // the characters after the section's "texture=", up to the line end;
                              // empty when the section has none
};

// Removes the section that holds the k-th "ui_variation=" (k counted from 0). The section is headed
// by the last line beginning with "[fltsim." at or above that occurrence and ends with its last line
// that holds something (not empty, not blanks alone, not a "//" or ";" comment) before the next line
// beginning with "["; the cut takes it and the one empty line after it, if there is one. nullopt,
// with nothing changed, when there is no k-th occurrence or it lies in no [fltsim. section (above
// the first one, in another kind of section, or in the comments after a section's last line).
std::optional<RemovedSection> RemoveFltsimSection(std::string_view configText, int k);

// Every "[fltsim." of the text, in text order, gets the number 0, 1, 2, ... in place of the
// characters up to its next "]".
std::string RenumberFltsimSections(std::string_view configText);

// Whether a texture value names a livery folder of its own inside the product folder: not empty,
// not dots and blanks alone, no "\" or "/".
bool IsOwnTextureFolderValue(std::string_view textureValue);

} // namespace skinwell
