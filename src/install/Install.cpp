#include "install/Install.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_set>
#include <stdexcept>
#include <system_error>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/ProfileText.h"
#include "aircraftcfg/TextFile.h"
#include "install/ChangeJournal.h"
#include "platform/DirList.h"
#include "platform/FileError.h"
#include "platform/FileInfo.h"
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
        fs::path created;
        const FileResult copied = CopyFileNoOverwrite(from, to, &created);
        if (copied)
            run.Created(std::move(created));
        else if (copied.error != ErrorFileExists)
            throw FileError(copied.error,
                            "Cannot copy \"" + from + "\" to \"" + to + "\": " + FileErrorText(copied.error));
    }
}

} // namespace

struct InstallRun::Aircraft {
    std::unique_ptr<TextFileEdit> config;
    std::optional<ChangeJournal> journal;
    bool begun = false;     // the run has begun changing this aircraft
    std::string firstLabel; // the label the journal was begun with, not yet followed by its install
};

InstallRun::InstallRun() = default;

InstallRun::~InstallRun() { Undo(); }

TextFileEdit &InstallRun::Config(const std::string &path)
{
    // Two packages of a run may name one aircraft in two spellings; its lock is taken once.
    for (const std::unique_ptr<Aircraft> &aircraft : aircraft_) {
        if (aircraft->config->Path() == path || aircraft->config->IsFile(path))
            return *aircraft->config;
    }
    auto aircraft = std::make_unique<Aircraft>();
    // What a killed writer left is repaired before the file is read for this run.
    aircraft->config = std::make_unique<TextFileEdit>(path, [&path] { NoteRecoveries(RecoverChange(SaveTarget(path))); });
    aircraft_.push_back(std::move(aircraft));
    return *aircraft_.back()->config;
}

void InstallRun::Begin(TextFileEdit &config, std::string_view label)
{
    for (const std::unique_ptr<Aircraft> &aircraft : aircraft_) {
        if (aircraft->config.get() != &config || aircraft->begun)
            continue;
        aircraft->begun = true;
        if (!ChangeJournalEnabled() || !config.Locked())
            return;
        if (runId_.empty())
            runId_ = NewRunId();
        const fs::path configNative = SaveTarget(config.Path());
        if (!primary_) {
            aircraft->journal.emplace(configNative, ChangeKind::Install, config.Bytes(), runId_, fs::path(), label);
            primary_ = aircraft.get();
        } else {
            // The run's own journal names this aircraft before this aircraft's journal is written,
            // so that taking the run back always reaches it.
            ChangeJournal &first = *primary_->journal;
            first.AddAircraft(configNative);
            aircraft->journal.emplace(configNative, ChangeKind::Install, config.Bytes(), runId_, first.Config(), label);
        }
        aircraft->firstLabel = label;
        return;
    }
}

bool InstallRun::Changed(const TextFileEdit &config) const
{
    for (const std::unique_ptr<Aircraft> &aircraft : aircraft_) {
        if (aircraft->config.get() == &config)
            return aircraft->begun;
    }
    return false;
}

void InstallRun::Planned(TextFileEdit &config, std::string_view label, const std::vector<fs::path> &natives)
{
    for (const std::unique_ptr<Aircraft> &aircraft : aircraft_) {
        if (aircraft->config.get() == &config && aircraft->journal) {
            // The journal's first install was named when it was begun.
            aircraft->journal->AddInstall(aircraft->firstLabel == label ? std::string_view() : label, natives);
            aircraft->firstLabel.clear();
        }
    }
}

void InstallRun::Created(fs::path native) { created_.push_back(std::move(native)); }

void InstallRun::Keep()
{
    // Everything aircraft.cfg will name reaches the disk first: the copies' data (their
    // write-back began as each was made, so this waits for little), then the names in the new
    // folders and the folders' names in theirs. Many copies are waited for at once, by one sync
    // of their file system where the system has one, as one blocking sync per file would cost
    // several times the copying.
    std::vector<fs::path> folders;
    std::vector<fs::path> files;
    auto noteFolder = [&folders](const fs::path &folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const fs::path &made : created_) {
        if (LinkInfo(made).kind == FileKind::Folder) {
            noteFolder(made);
            noteFolder(made.parent_path());
        } else {
            files.push_back(made);
            noteFolder(made.parent_path());
        }
    }
    if (!SyncCreated(files, folders))
        throw FileError(LastFileError());
    for (const std::unique_ptr<Aircraft> &aircraft : aircraft_)
        NamingFile(aircraft->config->Path(), [&] { aircraft->config->Publish(); });
    // The commit: the run's own journal goes; then the others, which no longer count once it is gone.
    if (primary_ && !primary_->journal->Remove()) {
        const int code = LastFileError();
        throw FileErrorNaming(FileError(code), NativeToProgram(primary_->journal->Path()));
    }
    // One left behind does no harm (it is found done and removed when its aircraft is next
    // locked), but it is tried twice, so a passing failure leaves nothing.
    for (const std::unique_ptr<Aircraft> &aircraft : aircraft_) {
        if (aircraft.get() != primary_ && aircraft->journal && !aircraft->journal->Remove())
            aircraft->journal->Remove();
    }
    created_.clear();
    aircraft_.clear();
    primary_ = nullptr;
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
    for (auto aircraft = aircraft_.rbegin(); aircraft != aircraft_.rend(); ++aircraft) {
        try {
            (*aircraft)->config->Restore();
        } catch (const std::exception &e) {
            note("\"" + (*aircraft)->config->Path() + "\" could not be given back its earlier content (" + e.what() + ")");
        }
    }
    // With everything undone the journals go; otherwise they stay, and the next lock of the
    // aircraft tries again what could not be undone now.
    if (left.empty()) {
        for (auto aircraft = aircraft_.rbegin(); aircraft != aircraft_.rend(); ++aircraft) {
            if ((*aircraft)->journal)
                (*aircraft)->journal->Remove();
        }
    }
    aircraft_.clear();
    primary_ = nullptr;
    return left.empty() ? left : "undoing the install failed: " + left;
}

void InstallAllOrNothing(const std::function<void(InstallRun &)> &body)
{
    InstallRun run;
    try {
        body(run);
        run.Keep();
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
}

namespace {

// What the checks of an install found, for the install that follows them.
struct CheckedPackage {
    std::string productPath;
    TextFileEdit *config = nullptr;
    std::string packageTextures;
    std::vector<DirEntry> textures;
};

// The checks of CheckPackage. The livery is looked for in aircraft.cfg as it was before the run:
// once the run has changed it, the run's own packages, checked before that, may share a folder.
bool Check(std::string_view packageFolder, Simulator simulator, std::string_view installPath, PackageState &state,
           InstallRun &run, CheckedPackage &checked)
{
    NamingFile(std::string(packageFolder) + "\\installerinfo.txt", [&] { ReadPackage(packageFolder, state); });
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

    checked.productPath = AircraftRoot(simulator, installPath) + state.ProductFolder;
    if (!DirectoryExists(checked.productPath))
        throw FileError(ErrorPathNotFound, state.ProductFolder + " is not installed in " +
                                               (simulator == Simulator::FS9 ? "FS9" : "FSX") + ": \"" +
                                               checked.productPath + "\" does not exist.");

    // The package's textures are listed before anything is written: a folder that cannot be
    // listed fails the install, rather than leaving a section with an empty texture folder.
    checked.packageTextures = Join(packageFolder, state.LiveryFolder);
    checked.textures =
        NamingFile(checked.packageTextures, [&] { return ListDirectoryOrFail(Join(checked.packageTextures, "*.*")); });

    const std::string configPath = checked.productPath + "\\aircraft.cfg";
    TextFileEdit &config = NamingFile(configPath, [&]() -> TextFileEdit & { return run.Config(configPath); });
    checked.config = &config;
    if (run.Changed(config))
        return true;
    // A second section naming the livery's texture folder would share it: removing either would
    // take the other's textures. The user removes a livery to install it afresh.
    const profile::KeyValue texture = profile::FirstKeyValue(state.InstallerInfo, "texture");
    if (!texture.found || texture.value.empty())
        return true;
    if (const std::optional<std::string> section = SectionUsingTextureFolder(config.Text(), texture.value)) {
        const profile::KeyValue title = profile::FirstKeyValue(state.InstallerInfo, "title");
        const std::string shown = title.found && !title.value.empty() ? std::string(title.value) : state.LiveryFolder;
        throw AlreadyInstalledError("\"" + shown + "\" is already installed in " + state.ProductFolder + " (" +
                                    *section + ").");
    }
    return true;
}

} // namespace

bool CheckPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                  PackageState &state, InstallRun &run)
{
    FolderIndex folders;
    CheckedPackage checked;
    return Check(packageFolder, simulator, installPath, state, run, checked);
}

bool InstallPackage(std::string_view packageFolder, Simulator simulator, std::string_view installPath,
                    PackageState &state, InstallRun &run)
{
    FolderIndex folders; // each folder resolved and listed once for the whole install
    CheckedPackage checked;
    if (!Check(packageFolder, simulator, installPath, state, run, checked))
        return false;
    const std::string &productPath = checked.productPath;
    const std::string &packageTextures = checked.packageTextures;
    const std::vector<DirEntry> &textures = checked.textures;
    TextFileEdit &config = *checked.config;

    // The livery's name, for the journal: what a repair after a kill reports.
    const std::vector<std::string> names = ListUiVariations(state.InstallerInfo);
    const std::string label = names.empty() ? state.LiveryFolder : names.front();

    NamingFile(NativeToProgram(JournalPathFor(SaveTarget(config.Path()))), [&] { run.Begin(config, label); });
    InsertedSection inserted = InsertFltsimSection(config.Text(), state.InstallerInfo);
    state.InstallerInfo = std::move(inserted.numberedDescriptor);
    // Written beside aircraft.cfg now, so that a save that cannot be written fails before anything
    // is copied; made the file when the run is kept, once what it names is on disk.
    NamingFile(config.Path(), [&] { config.Stage(std::move(inserted.configText)); });

    std::vector<DirEntry> texbase;
    if (simulator == Simulator::FSX) {
        // Listed through the lower-case spelling, copied from the AircraftRoot spelling; both reach
        // the same folder because names match without regard to case.
        const std::string texbaseListing =
            std::string(installPath) + "\\simobjects\\airplanes\\" + state.ProductFolder + "\\texbase\\*.bmp";
        texbase = ListDirectory(texbaseListing);
    }

    // What the install will create, in the journal before any of it is made: the texture folder
    // where it is new, and then each file to copy where nothing of its name is (a copy never
    // overwrites, so whatever has such a name now is not the install's to take back). The files
    // are listed once the folder is there, so that their names are resolved in a folder read once.
    const std::string textureFolder = Join(productPath, state.LiveryFolder);
    std::vector<fs::path> planned;
    std::unordered_set<std::string> plannedNames;
    auto plan = [&](fs::path native) {
        if (!LinkInfo(native).Exists() && plannedNames.insert(native.string()).second)
            planned.push_back(std::move(native));
    };
    plan(ResolvePath(textureFolder));
    run.Planned(config, label, planned);
    if (CreateDirectoryLevel(textureFolder))
        run.Created(ResolvePath(textureFolder));

    planned.clear();
    for (const std::vector<DirEntry> *listing : std::initializer_list<const std::vector<DirEntry> *>{&textures, &texbase}) {
        for (const DirEntry &entry : *listing) {
            if (!entry.isDirectory && IsOneLevelName(entry.name))
                plan(ResolvePath(Join(textureFolder, entry.name)));
        }
    }
    run.Planned(config, {}, planned);

    CopyListedFiles(textures, packageTextures, textureFolder, run);
    // The package's own files are already in place, so a base bitmap of the same name is not
    // copied over them.
    if (simulator == Simulator::FSX)
        CopyListedFiles(texbase, productPath + "\\texbase", textureFolder, run);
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
    if (LinkInfo(ResolvePath(folder)).kind != FileKind::Folder)
        return;

    for (const DirEntry &entry : ListDirectory(Join(folder, "*.*"))) {
        if (entry.isDirectory || !IsOneLevelName(entry.name))
            continue; // subfolders are not entered; a name with "\" would reach outside
        DeleteFileAt(Join(folder, entry.name));
    }
    RemoveEmptyDirectory(folder);
}

} // namespace skinwell
