#pragma once
// Installing a livery package into a simulator's aircraft folder, and the removal side on disk.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "install/Simulator.h"
#include "packages/Package.h"

namespace skinwell {

class TextFileEdit;
class ChangeJournal;

// Installs made as one: what they change on disk is recorded, so that a failure can undo all of
// it. Each aircraft.cfg that the run changes stays locked (TextFileEdit), with the bytes it had
// before the run, until the run is kept or undone, so an undo never takes back another program's
// change. The same is written ahead to each aircraft's journal (ChangeJournal), so that a run cut
// short by a kill or a power cut is taken back the next time that aircraft is locked.
class InstallRun {
public:
    InstallRun();
    ~InstallRun(); // undoes what was not kept
    InstallRun(const InstallRun &) = delete;
    InstallRun &operator=(const InstallRun &) = delete;

    // The aircraft.cfg at a program path, locked and read on its first use in the run; a change
    // a killed writer left there is repaired first. Nothing is written for the run yet.
    TextFileEdit &Config(const std::string &path);
    // Before the run's first change of config: the run's journal there begun, naming the livery
    // `label` that is about to be installed. Nothing happens on later calls.
    void Begin(TextFileEdit &config, std::string_view label);
    // Whether the run has begun changing config (Begin).
    bool Changed(const TextFileEdit &config) const;
    // Before an install of the livery `label` into the aircraft of config makes them: the native
    // paths of what it will create (its texture folder where that is new, the files it copies
    // where nothing of their name is), written to that aircraft's journal.
    void Planned(TextFileEdit &config, std::string_view label, const std::vector<std::filesystem::path> &natives);
    // A file or folder the run created, by the native path ResolvePath gave for it.
    void Created(std::filesystem::path native);

    // Keeps everything: the created files and folders are synced, then each aircraft.cfg's
    // staged text is made the file, then the journals go (the commit) and the locks are
    // released. A failure throws with nothing kept, and the run can still be undone.
    void Keep();
    // Removes the files and folders the run created, newest first, and gives each aircraft.cfg
    // the bytes it had before the run; then releases the locks. Gives what could not be undone,
    // in words for the user; empty when everything was.
    std::string Undo();

private:
    struct Aircraft;
    std::vector<std::unique_ptr<Aircraft>> aircraft_;
    Aircraft *primary_ = nullptr; // the aircraft whose journal is the run's own
    std::vector<std::filesystem::path> created_;
    std::string runId_;
};

// Runs the installs of body as one run: kept when body returns; when it throws, the run is undone
// before the failure goes on, and the failure's text then also tells what could not be undone,
// if anything.
void InstallAllOrNothing(const std::function<void(InstallRun &)> &body);

// An install refused because the aircraft has the livery already: a livery section of its
// aircraft.cfg names the texture folder that the package's texture= names. The text is
// "\"<title>\" is already installed in <ProductFolder> ([fltsim.N])." Nothing was written.
class AlreadyInstalledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an install checks before it writes anything, as part of a run: reads the package, then
// (false, nothing else done, when simulator is None) checks its names, that its aircraft folder
// exists in the simulator, and, with aircraft.cfg locked and read in the run, that the aircraft
// does not have the livery already (AlreadyInstalledError). A run that installs several packages
// checks them all first, so that it is refused before anything is written.
bool CheckPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                  PackageState &state, InstallRun &run);

// Installs one package folder (a program path such as "downloads\PkgA" or "temp\P1") as part of
// a run: makes the checks of CheckPackage (false, nothing else done, when simulator is None; the
// livery is looked for in aircraft.cfg as it was before the run), then inserts the numbered
// section and writes the new file beside aircraft.cfg (made the file when the run is kept, once
// the textures are on disk), creates the texture folder, copies the package's texture files
// without overwriting, and for FSX adds the product's texbase bitmaps. File errors throw, naming
// their file, and so does a copy that fails for another reason than an existing target (which is
// left as it is).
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
