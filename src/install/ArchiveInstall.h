#pragma once
// The install run of a downloaded livery archive: unpacking it and installing its packages.
#include <string_view>

#include "install/Simulator.h"
#include "packages/Package.h"

namespace skinwell {

// Unpacks the archive appDir + "\temp\" + archiveName into that temp folder and installs every
// package folder it holds ("temp\" + the folder's name, relative to the working folder appDir)
// as one run (InstallAllOrNothing): the archive is one livery, so either all its packages are
// installed or, when one fails, none; every package is checked (CheckPackage) before any is
// installed. A failure throws with the text to show: an archive that cannot be unpacked, is no
// zip or holds no package empties temp first, and so does one with a package that the aircraft
// has already (AlreadyInstalledError); a failed install leaves temp as it is. On success temp is
// left for the caller to empty once it has told the user.
void InstallDownloadedArchive(std::string_view appDir, std::string_view archiveName, Simulator simulator,
                              std::string_view installPath, PackageState &state);

} // namespace skinwell
