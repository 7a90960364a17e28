#pragma once
// Removing one installed livery: its section of aircraft.cfg and its texture folder.
#include <string>
#include <string_view>

namespace skinwell {

// How a removal went.
struct LiveryRemoval {
    bool removed = false; // false: nothing was changed
    // Where another livery section still names the removed one's texture folder, so that the
    // folder stays: "The texture folder \"texture.<value>\" was kept: another livery of <product>
    // uses it." Empty when the folder went, or there was none to keep.
    std::string keptFolderNote;
    explicit operator bool() const { return removed; }
};

// Removes the livery at a position (counted from 0) of an aircraft's list of "ui_variation="
// values, as the removal panel shows them: under the aircraft.cfg's WriterLock the file is read,
// the position is checked to still name expectedName (another program may have changed the file
// since the list was filled), the section is cut, the rest renumbered and saved, and then the
// texture folder the section named is deleted (DeleteTextureFolder), unless a livery section left
// in the file names the same folder (SectionUsingTextureFolder): then the folder stays, with its note.
// Not removed, with nothing changed, when the position holds no livery of that name.
// productFolder is a program path such as AircraftRoot() + "ZVR_Petrel_Jet". File errors throw,
// naming their file.
LiveryRemoval RemoveLivery(std::string_view productFolder, int position, std::string_view expectedName);

} // namespace skinwell
