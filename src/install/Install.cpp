#include "install/Install.h"

#include <filesystem>
#include <system_error>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "platform/DirList.h"
#include "platform/FileOps.h"
#include "platform/FolderIndex.h"
#include "platform/WinPath.h"

namespace fs = std::filesystem;

namespace skinwell {

namespace {

std::string Join(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    path += '\\';
    path += name;
    return path;
}

// Whether a name taken from a descriptor or a listing stands for one entry of the folder it is
// joined to. Linux names may hold "\" (a separator in program paths), and Win32 drops trailing
// dots and blanks, so ".. " would climb out; such names are refused rather than followed.
bool IsOneLevelName(std::string_view name)
{
    // Empty, or dots and blanks alone, is no name either.
    return name.find_first_of("\\/") == std::string_view::npos &&
           name.find_first_not_of(". ") != std::string_view::npos;
}

// Copies every file of a listing into the target folder without overwriting; a failed copy
// (a subfolder, an existing target, a missing target folder) is passed over.
void CopyListedFiles(std::string_view pattern, std::string_view sourceFolder, std::string_view targetFolder)
{
    for (const DirEntry &entry : ListDirectory(pattern)) {
        if (entry.isDirectory || !IsOneLevelName(entry.name))
            continue;
        CopyFileNoOverwrite(Join(sourceFolder, entry.name), Join(targetFolder, entry.name));
    }
}

} // namespace

bool InstallPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                    PackageState &state)
{
    FolderIndex folders; // each folder resolved and listed once for the whole install
    ReadPackage(packageFolder, state);
    if (simulator == Simulator::None)
        return false;

    // The descriptor's productfolder= value and the livery folder's name come from outside (a
    // download); each must name one folder level, so the install stays inside the product's
    // own folder and never reaches another aircraft's aircraft.cfg.
    if (!IsOneLevelName(state.ProductFolder))
        throw PackageError("The package \"" + std::string(packageFolder) + "\" names the product folder \"" +
                           state.ProductFolder + "\", which is no folder of the simulator's aircraft");
    if (!IsOneLevelName(state.LiveryFolder))
        throw PackageError("The package \"" + std::string(packageFolder) + "\" has the livery folder \"" +
                           state.LiveryFolder + "\", which cannot be a folder of the aircraft");

    const std::string productPath = AircraftRoot(simulator, installPath) + state.ProductFolder;
    const std::string configPath = productPath + "\\aircraft.cfg";
    const std::string configText = LoadTextFile(configPath);
    InsertedSection inserted = InsertFltsimSection(configText, state.InstallerInfo);
    state.InstallerInfo = std::move(inserted.numberedDescriptor);
    SaveTextFile(configPath, inserted.configText);

    const std::string textureFolder = Join(productPath, state.LiveryFolder);
    CreateDirectoryLevel(textureFolder);

    const std::string packageTextures = Join(packageFolder, state.LiveryFolder);
    CopyListedFiles(Join(packageTextures, "*.*"), packageTextures, textureFolder);

    if (simulator == Simulator::FSX) {
        // Listed through the lower-case spelling, copied from the AircraftRoot spelling; both reach
        // the same folder because names match without regard to case. The package's own files are
        // already in place, so a base bitmap of the same name is not copied over them.
        const std::string texbaseListing =
            std::string(installPath) + "\\simobjects\\airplanes\\" + state.ProductFolder + "\\texbase\\*.bmp";
        CopyListedFiles(texbaseListing, productPath + "\\texbase", textureFolder);
    }
    return true;
}

std::vector<std::string> ListInstalledProducts(std::string_view aircraftRoot)
{
    std::vector<std::string> products;
    for (DirEntry &entry : ListDirectory(std::string(aircraftRoot) + "ZVR_*."))
        products.push_back(std::move(entry.name));
    return products;
}

void DeleteTextureFolder(std::string_view productFolder, std::string_view textureValue)
{
    if (!IsOwnTextureFolderValue(textureValue))
        return;
    const std::string folder = std::string(productFolder) + "\\texture." + std::string(textureValue);

    // The value is one name, so the folder stands directly in the product folder; only a real
    // folder is emptied: one that is a symbolic link (to elsewhere, or to another livery's folder)
    // is not entered.
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(ResolvePath(folder), ec)))
        return;

    for (const DirEntry &entry : ListDirectory(Join(folder, "*.*"))) {
        if (entry.isDirectory || !IsOneLevelName(entry.name))
            continue; // subfolders are not entered; a name with "\" would reach outside
        DeleteFileAt(Join(folder, entry.name));
    }
    RemoveEmptyDirectory(folder);
}

} // namespace skinwell
