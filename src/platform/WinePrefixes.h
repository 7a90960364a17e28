#pragma once
// Where a Linux user's Wine prefixes are. This is the one place that knows them: $WINEPREFIX,
// ~/.wine, the Proton prefix of FSX Steam Edition in the Steam libraries, Bottles, Lutris and
// PlayOnLinux. Nothing here ever writes, and a file that cannot be read or is damaged is passed over.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

// FSX Steam Edition's Steam app; its Proton prefix is <library>/steamapps/compatdata/314160/pfx.
extern const char *const FsxSteamAppId;

// The user's home: $HOME, else the home the password database gives; empty when neither does.
std::filesystem::path HomeFolder();

// The prefixes whose registries the program reads, in this order. $WINEPREFIX, when set, alone
// (whether or not it is there: the user has chosen). Otherwise each of these that exists (a folder
// holding system.reg or drive_c), every folder once however it is reached:
//   ~/.wine;
//   FSX Steam Edition's Proton prefix: of the Steam libraries that hold one (every Steam root,
//   $STEAM_DIR alone when set, and the libraries its steamapps/libraryfolders.vdf lists), the one
//   whose pfx.lock, else pfx, is newest;
//   Bottles: each bottle under ${XDG_DATA_HOME:-~/.local/share}/bottles/bottles/ and under the
//   Flatpak's ~/.var/app/com.usebottles.bottles/data/bottles/bottles/ (a Custom_Path bottle at its
//   Path), in name order;
//   Lutris: the game: prefix: of each *.yml in ${XDG_CONFIG_HOME:-~/.config}/lutris/games/ and
//   ~/.local/share/lutris/games/, in name order;
//   PlayOnLinux: each folder in ~/.PlayOnLinux/wineprefix/, in name order.
std::vector<std::filesystem::path> FindWinePrefixes();

// The library folders a Steam libraryfolders.vdf lists, in the current layout ("path" inside each
// numbered block) or the old one (each numbered key's value the path), in the file's order; empty
// when the text is damaged or is not such a list.
std::vector<std::string> LibraryFolderPaths(std::string_view vdfText);

} // namespace skinwell
