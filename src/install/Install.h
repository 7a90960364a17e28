#pragma once
// Installing a livery package into a simulator's aircraft folder, and the removal side on disk.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "install/Simulator.h"
#include "packages/Package.h"

namespace skinwell {

class TextFileEdit;

// Installs made as one: what they change on disk is recorded, so that a failure can undo all of
// it. Each aircraft.cfg that the run changes stays locked (TextFileEdit), with the bytes it had
// before the run, until the run is kept or undone, so an undo never takes back another program's
// change.
class InstallRun {
public:
    InstallRun();
    ~InstallRun(); // undoes what was not kept
    InstallRun(const InstallRun &) = delete;
    InstallRun &operator=(const InstallRun &) = delete;

    // The aircraft.cfg at a program path, locked and read on its first use in the run.
    TextFileEdit &Config(const std::string &path);
    // A file or folder the run created, by the native path ResolvePath gave for it.
    void Created(std::filesystem::path native);

    // Keeps everything and releases the locks.
    void Keep();
    // Removes the files and folders the run created, newest first, and gives each aircraft.cfg
    // the bytes it had before the run; then releases the locks. Gives what could not be undone,
    // in words for the user; empty when everything was.
    std::string Undo();

private:
    std::vector<std::unique_ptr<TextFileEdit>> configs_;
    std::vector<std::filesystem::path> created_;
};

// Runs the installs of body as one run: kept when body returns; when it throws, the run is undone
// before the failure goes on, and the failure's text then also tells what could not be undone,
// if anything.
void InstallAllOrNothing(const std::function<void(InstallRun &)> &body);

// Installs one package folder (a program path such as "downloads\PkgA" or "temp\P1") as part of
// a run: reads the package, then (false, nothing else done, when simulator is None) loads
// aircraft.cfg, inserts the numbered section, saves it, creates the texture folder, copies the
// package's texture files without overwriting, and for FSX adds the product's texbase bitmaps.
// File errors throw, and so does a copy that fails for another reason than an existing target
// (which is left as it is).
bool InstallPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                    PackageState &state, InstallRun &run);
// The same as a run of its own: all of it or, after a failure, nothing.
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
