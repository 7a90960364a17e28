#include "install/LiveryRemoval.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"
#include "install/ChangeJournal.h"
#include "install/Install.h"
#include "platform/FileError.h"
#include "platform/FileOps.h"
#include "platform/WinPath.h"

namespace fs = std::filesystem;

namespace skinwell {

namespace {

// The last component of a program path: the product's folder name.
std::string_view LastName(std::string_view path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace

LiveryRemoval RemoveLivery(std::string_view productFolder, int position, std::string_view expectedName)
{
    const std::string configPath = std::string(productFolder) + "\\aircraft.cfg";
    // No other writer changes aircraft.cfg from this read to the save, and the texture folder
    // goes while that still holds.
    // What a killed writer left is repaired before the file is read.
    TextFileEdit config = NamingFile(configPath, [&configPath] {
        return TextFileEdit(configPath, [&configPath] { NoteRecoveries(RecoverChange(SaveTarget(configPath))); });
    });
    LiveryRemoval outcome;
    const std::optional<std::string_view> name = UiVariationAt(config.Text(), position);
    if (!name || *name != expectedName)
        return outcome;
    // The journal keeps the length and digest of the bytes read, taken before they are changed:
    // the section is cut, and the rest renumbered, in the buffer read, so the file's text is held
    // once, not twice.
    const bool journaled = ChangeJournalEnabled() && config.Locked();
    const std::string earlierDigest = journaled ? RemovalDigest(config.Bytes()) : std::string();
    std::optional<RemovedSection> removed = RemoveFltsimSection(config.TakeText(), position);
    if (!removed)
        return outcome;
    // The folder goes only when no livery left in the file names it: two sections often share
    // one (a float and a wheel variant), and the other would be left without its textures.
    const std::string textureFolder = std::string(productFolder) + "\\texture." + removed->textureValue;
    const bool deleteFolder = IsOwnTextureFolderValue(removed->textureValue) &&
                              !SectionUsingTextureFolder(removed->configText, removed->textureValue);
    if (IsOwnTextureFolderValue(removed->textureValue) && !deleteFolder && DirectoryExists(textureFolder))
        outcome.keptFolderNote = "The texture folder \"texture." + removed->textureValue +
                                 "\" was kept: another livery of " + std::string(LastName(productFolder)) + " uses it.";
    // The journal holds the earlier bytes' digest and the folder to delete (none where it stays),
    // so that a removal cut short after its save is finished the next time, and one cut short
    // before it leaves everything.
    std::optional<ChangeJournal> journal;
    if (journaled) {
        const fs::path configNative = SaveTarget(configPath);
        NamingFile(NativeToProgram(JournalPathFor(configNative)), [&] {
            journal.emplace(ChangeJournal::Unsynced{}, configNative, earlierDigest, NewRunId(), expectedName,
                            deleteFolder ? std::string_view(removed->textureValue) : std::string_view());
        });
    }
    // aircraft.cfg is written, synced, before anything is deleted, so a failed save deletes
    // nothing and the section stays out once the deletion has begun. The journal lasts before
    // the save replaces aircraft.cfg; written before the save's new file and synced after it, it
    // reaches the disk with that file, in one wait.
    try {
        // Renumbered in the same buffer and kept by the edit as it is.
        NamingFile(configPath, [&] {
            config.Stage(RenumberFltsimSections(std::move(removed->configText)));
            if (journal)
                journal->Sync();
            config.Publish();
        });
    } catch (...) {
        try {
            config.Restore(); // a new file written beside aircraft.cfg goes again
        } catch (const FileError &) {
        }
        if (journal)
            journal->Remove();
        throw;
    }
    const bool folderThere = deleteFolder && DirectoryExists(textureFolder);
    if (deleteFolder)
        DeleteTextureFolder(productFolder, removed->textureValue);
    if (journal) {
        // The deletions last before the journal goes: what is left of the folder (read-only
        // files stay), then the product folder without its name. The journal's removal itself
        // needs no wait (RemoveUnsynced); a removal that deleted nothing waits for nothing more.
        if (folderThere) {
            SyncFolder(ResolvePath(textureFolder));
            SyncFolder(ResolvePath(productFolder));
        }
        // Where the journal cannot go, the removal is done all the same; the next lock of the
        // aircraft finds it finished and removes the journal then.
        journal->RemoveUnsynced();
    }
    outcome.removed = true;
    return outcome;
}

} // namespace skinwell
