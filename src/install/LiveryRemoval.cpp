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

bool RemoveLivery(std::string_view productFolder, int position, std::string_view expectedName)
{
    const std::string configPath = std::string(productFolder) + "\\aircraft.cfg";
    // No other writer changes aircraft.cfg from this read to the save, and the texture folder
    // goes while that still holds.
    // What a killed writer left is repaired before the file is read.
    TextFileEdit config(configPath, [&configPath] { NoteRecoveries(RecoverChange(SaveTarget(configPath))); });
    const std::optional<std::string_view> name = UiVariationAt(config.Text(), position);
    if (!name || *name != expectedName)
        return false;
    std::optional<RemovedSection> removed = RemoveFltsimSection(config.Text(), position);
    if (!removed)
        return false;
    // The journal holds the earlier bytes and the folder to delete, so that a removal cut short
    // after its save is finished the next time, and one cut short before it leaves everything.
    std::optional<ChangeJournal> journal;
    if (ChangeJournalEnabled() && config.Locked())
        journal.emplace(SaveTarget(configPath), ChangeKind::Removal, config.Bytes(), NewRunId(), fs::path(),
                        expectedName, removed->textureValue);
    // aircraft.cfg is written, synced, before anything is deleted, so a failed save deletes
    // nothing and the section stays out once the deletion has begun.
    try {
        // Renumbered in its own buffer and kept by the edit as it is: one text of the file's size
        // beside the one read.
        config.Save(RenumberFltsimSections(std::move(removed->configText)));
    } catch (...) {
        if (journal)
            journal->Remove();
        throw;
    }
    // A value that names no folder of its own deletes nothing.
    DeleteTextureFolder(productFolder, removed->textureValue);
    if (journal) {
        // The deletions last before the journal goes: what is left of the folder (read-only
        // files stay), then the product folder, which the journal's removal syncs.
        if (IsOwnTextureFolderValue(removed->textureValue))
            SyncFolder(ResolvePath(std::string(productFolder) + "\\texture." + removed->textureValue));
        // Where the journal cannot go, the removal is done all the same; the next lock of the
        // aircraft finds it finished and removes the journal then.
        journal->Remove();
    }
    return true;
}

} // namespace skinwell
