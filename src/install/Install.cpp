#include "install/Install.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "platform/DirList.h"
#include "platform/FileError.h"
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

// Copies every file of a listing into the target folder without overwriting: an existing target
// stays as it is; any other failure ends the install, naming both files and the reason.
void CopyListedFiles(const std::vector<DirEntry> &listing, std::string_view sourceFolder,
                     std::string_view targetFolder, InstallRun &run)
{
    for (const DirEntry &entry : listing) {
        if (entry.isDirectory || !IsOneLevelName(entry.name))
            continue;
        const std::string from = Join(sourceFolder, entry.name);
        const std::string to = Join(targetFolder, entry.name);
        std::string created;
        const FileResult copied = CopyFileNoOverwrite(from, to, &created);
        if (copied)
            run.Created(std::move(created));
        else if (copied.error != ErrorFileExists)
            throw FileError(copied.error,
                            "Cannot copy \"" + from + "\" to \"" + to + "\": " + FileErrorText(copied.error));
    }
}

} // namespace

InstallRun::InstallRun() = default;

InstallRun::~InstallRun() { Undo(); }

TextFileEdit &InstallRun::Config(const std::string &path)
{
    // Two packages of a run may name one aircraft in two spellings; its lock is taken once.
    for (const std::unique_ptr<TextFileEdit> &config : configs_) {
        if (config->Path() == path || config->IsFile(path))
            return *config;
    }
    configs_.push_back(std::make_unique<TextFileEdit>(path));
    return *configs_.back();
}

void InstallRun::Created(fs::path native) { created_.push_back(std::move(native)); }

void InstallRun::Keep()
{
    created_.clear();
    configs_.clear();
}

std::string InstallRun::Undo()
{
    std::string left;
    auto note = [&left](const std::string &what) { left += (left.empty() ? "" : ", ") + what; };
    for (auto made = created_.rbegin(); made != created_.rend(); ++made) {
        if (!RemoveCreated(*made))
            note("\"" + NativeToProgram(*made) + "\" is still there");
    }
    created_.clear();
    for (auto config = configs_.rbegin(); config != configs_.rend(); ++config) {
        try {
            (*config)->Restore();
        } catch (const std::exception &e) {
            note("\"" + (*config)->Path() + "\" could not be given back its earlier content (" + e.what() + ")");
        }
    }
    configs_.clear();
    return left.empty() ? left : "undoing the install failed: " + left;
}

void InstallAllOrNothing(const std::function<void(InstallRun &)> &body)
{
    InstallRun run;
    try {
        body(run);
    } catch (...) {
        const std::string left = run.Undo();
        if (left.empty())
            throw;
        try {
            throw;
        } catch (const FileError &e) {
            throw FileError(e.Code(), std::string(e.what()) + "; " + left);
        } catch (const std::exception &e) {
            throw std::runtime_error(std::string(e.what()) + "; " + left);
        }
    }
    run.Keep();
}

bool InstallPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                    PackageState &state, InstallRun &run)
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

    // The package's textures are listed before anything is written: a folder that cannot be
    // listed fails the install, rather than leaving a section with an empty texture folder.
    const std::string packageTextures = Join(packageFolder, state.LiveryFolder);
    const std::vector<DirEntry> textures = ListDirectoryOrFail(Join(packageTextures, "*.*"));

    const std::string productPath = AircraftRoot(simulator, installPath) + state.ProductFolder;
    TextFileEdit &config = run.Config(productPath + "\\aircraft.cfg");
    InsertedSection inserted = InsertFltsimSection(config.Text(), state.InstallerInfo);
    state.InstallerInfo = std::move(inserted.numberedDescriptor);
    config.Save(inserted.configText);

    const std::string textureFolder = Join(productPath, state.LiveryFolder);
    if (CreateDirectoryLevel(textureFolder))
        run.Created(ResolvePath(textureFolder));

    CopyListedFiles(textures, packageTextures, textureFolder, run);

    if (simulator == Simulator::FSX) {
        // Listed through the lower-case spelling, copied from the AircraftRoot spelling; both reach
        // the same folder because names match without regard to case. The package's own files are
        // already in place, so a base bitmap of the same name is not copied over them.
        const std::string texbaseListing =
            std::string(installPath) + "\\simobjects\\airplanes\\" + state.ProductFolder + "\\texbase\\*.bmp";
        CopyListedFiles(ListDirectory(texbaseListing), productPath + "\\texbase", textureFolder, run);
    }
    return true;
}

bool InstallPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                    PackageState &state)
{
    bool installed = false;
    InstallAllOrNothing([&](InstallRun &run) { installed = InstallPackage(packageFolder, simulator, installPath, state, run); });
    return installed;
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
