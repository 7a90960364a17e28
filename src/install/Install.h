#pragma once
// Installing a livery package into a simulator's aircraft folder, and the removal side on disk.
#include <string>
#include <string_view>
#include <vector>

#include "install/Simulator.h"
#include "packages/Package.h"

namespace skinwell {

// Installs one package folder (a program path such as "downloads\PkgA" or "temp\P1"):
// reads the package, then (false, nothing else done, when simulator is None) loads aircraft.cfg,
// inserts the numbered section, saves it, creates the texture folder, copies the package's
// texture files without overwriting, and for FSX adds the product's texbase bitmaps.
// File errors throw; failures of the copy steps are passed over.
bool InstallPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                    PackageState &state);

// The entries of the aircraft root that match "ZVR_*." (folders and files), in listing order.
std::vector<std::string> ListInstalledProducts(std::string_view aircraftRoot);

// Deletes the files of productFolder + "\texture." + textureValue, then the folder if it is empty.
// Subfolders are not entered, read-only files stay, symbolic links are deleted as files and never
// followed. Deletes nothing when the value does not name a folder of its own inside the product
// folder. Reports nothing.
void DeleteTextureFolder(std::string_view productFolder, std::string_view textureValue);

} // namespace skinwell
