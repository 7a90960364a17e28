#pragma once
// Bringing downloaded liveries into the downloads folder: livery zips and package folders that
// the user drops on the window or gives to the command. Nothing is installed.
#include <filesystem>
#include <string>
#include <vector>

namespace skinwell {

// The folder inside the working folder where a bring-in unpacks and copies before anything
// reaches downloads; it is there only while a bring-in runs.
extern const char *const BringInStagingName;

struct BroughtInPackage {
    std::string name;         // its name in downloads (a program string)
    std::string originalName; // the name it came with; differs when its dots were made "_"
};

// Brings the given zips and folders (native paths) into the working folder's downloads, all or
// nothing. A zip is unpacked with ExtractArchive (its guards: no absolute paths, drive names,
// "..", links, entries inflating past their size) into the staging folder; a folder is copied
// there (folders and regular files; links and special files are left out). Each package in
// what arrived is a folder holding installerinfo.txt: the item itself (a zip whose files hold
// the descriptor at its top is one package named after the zip), or folders inside it. Each is
// then moved into downloads under its name with every "." made "_", since the list of packages
// takes names without a dot.
// Fails (std::runtime_error or FileError, the text naming the item) when an item holds no
// package ("\"<name>\" holds no livery package"), is not a zip, cannot be read or copied, or when
// a package's name is taken in downloads without regard to case ("A package named \"X\" is
// already in downloads"); then nothing of the call stays in downloads and the staging folder is
// gone. Gives the packages in the order of the items and, within one, of their names.
std::vector<BroughtInPackage> BringIntoDownloads(const std::vector<std::filesystem::path> &items);

// The message that lists what was brought in, and says why a name was changed.
std::string BroughtInText(const std::vector<BroughtInPackage> &packages);

} // namespace skinwell
