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
    std::string textureValue; // the characters after the section's "texture=", up to the line end
};

// Removes the section that holds the k-th "ui_variation=" (k counted from 0): from the last line
// beginning with "[fltsim." before it through its first "description=" line and one empty separator
// line. nullopt, with nothing changed, when that section cannot be told: k out of range, the
// occurrence outside any [fltsim. section, no "texture=" or "description=" inside it, or
// "description=" before "texture=".
std::optional<RemovedSection> RemoveFltsimSection(std::string_view configText, int k);

// Every "[fltsim." of the text, in text order, gets the number 0, 1, 2, ... in place of the
// characters up to its next "]".
std::string RenumberFltsimSections(std::string_view configText);

// Whether a texture value names a livery folder of its own inside the product folder: not empty,
// not dots and blanks alone, no "\" or "/".
bool IsOwnTextureFolderValue(std::string_view textureValue);

} // namespace skinwell
