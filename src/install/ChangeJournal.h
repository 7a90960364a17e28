#pragma once
// The intent journal of a change of an aircraft (an install run, a removal), so that a change cut
// short by a kill or a power cut is found whole or not at all the next time.
//
// The journal is a hidden file beside the aircraft.cfg (".aircraft.cfg.journal"), written under
// the aircraft's WriterLock and synced, with its folder, before the first change. It holds what
// taking the change back or finishing it needs: for an install, the exact bytes aircraft.cfg had
// and, written and synced before they are made, the files and folders it creates; for a removal,
// the length and digest of the bytes aircraft.cfg had (whether its save happened) and the texture
// folder it deletes once aircraft.cfg is saved (none where another livery of the file names that
// folder). Removing the journal is the commit (an install's with its folder synced). As SQLite
// does with a hot journal, the next writer that takes the aircraft's lock finds a journal that its
// killed writer left, and finishes or takes back that change before doing its own.
//
// An install run over several aircraft has one journal in each; the first is the run's own and
// names the others, each of the others names it, and removing the first is the commit of the
// whole run: another aircraft's journal whose first is gone (or belongs to a later run) is done.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

enum class ChangeKind { Install, Removal };

// Where the journal of an aircraft.cfg lies, for the native path its saves write to (SaveTarget).
std::filesystem::path JournalPathFor(const std::filesystem::path &configNative);

class ChangeJournal {
public:
    // Writes the journal of a change of the aircraft.cfg at configNative, whose bytes before the
    // change are earlierBytes, synced with its folder before this returns. runId ties the
    // journals of one run together; primaryConfig is the native aircraft.cfg path of the run's
    // first journal, empty for that one itself. label names the livery (for an install, the first
    // one it installs there); for a removal, textureValue is the texture= value of the folder it
    // deletes, empty when it keeps the folder. Failures throw FileError.
    ChangeJournal(std::filesystem::path configNative, ChangeKind kind, std::string_view earlierBytes,
                  std::string runId, const std::filesystem::path &primaryConfig, std::string_view label = {},
                  std::string_view textureValue = {});

    // A removal's journal written but not yet synced: Sync makes it last, and must have done so
    // before the removal's save replaces aircraft.cfg. Called after the save's new file beside
    // aircraft.cfg has been synced, it waits for nothing more: the journal went to the disk with
    // that file. Failures throw FileError.
    struct Unsynced {};
    // earlierDigest is RemovalDigest of the bytes aircraft.cfg had.
    ChangeJournal(Unsynced, std::filesystem::path configNative, std::string_view earlierDigest, std::string runId,
                  std::string_view label, std::string_view textureValue);
    void Sync();

    const std::filesystem::path &Path() const { return path_; }
    const std::filesystem::path &Config() const { return config_; }

    // An install of the livery `label` (empty: the one the journal was begun with), and the
    // native paths of what it will create (its texture folder where that is new, the files it
    // copies where nothing of their name is): recorded and synced before any of them is made.
    void AddInstall(std::string_view label, const std::vector<std::filesystem::path> &created);
    // Another aircraft of the run, by its native aircraft.cfg path: recorded before its journal is.
    void AddAircraft(const std::filesystem::path &configNative);

    // The commit: the journal removed and its folder synced. False when it could not be removed.
    bool Remove();
    // A removal's commit, once what it deleted has been synced: the journal removed without the
    // wait for its folder. Should a power cut bring it back, the next lock of the aircraft finds
    // the save made and the folder gone, and only removes it again. (An install's journal that
    // came back would take a finished install back, so that one is removed with Remove.)
    bool RemoveUnsynced();

private:
    std::filesystem::path config_;
    std::filesystem::path path_;
};

// What a removal's journal keeps of the bytes aircraft.cfg had (their length and CRC-32): enough
// to tell whether the removal's save replaced the file.
std::string RemovalDigest(std::string_view earlierBytes);

// A fresh id for a run's journals.
std::string NewRunId();

// Finishes or takes back the change that a killed writer's journal beside the aircraft.cfg at
// configNative records; the caller holds that file's WriterLock. An interrupted install is taken
// back whole (the files and folders it created removed, aircraft.cfg given its exact earlier
// bytes); an interrupted removal whose save happened finishes deleting the texture folder (when
// it recorded one and no livery section of the saved file names it), one whose save did not
// leaves everything as it was. The journal and the leftovers of unfinished
// saves are removed at the end. Gives a plain sentence for each change repaired (none when there
// was no journal, or nothing had changed yet). Failures throw FileError; the journal then stays
// for the next attempt.
std::vector<std::string> RecoverChange(const std::filesystem::path &configNative);

// The same for the aircraft.cfg at a program path, taking its WriterLock for the time. Cheap
// when there is no journal: one look for it, no lock. Where another process holds the lock, its
// writer is at work: nothing is done and nothing waited for.
std::vector<std::string> RecoverAircraft(std::string_view configPath);

// RecoverAircraft for every "ZVR_*." aircraft folder of an aircraft root (a program path ending
// in "\"). An aircraft whose change cannot be repaired does not stop the others: its failure is
// given as a sentence too.
std::vector<std::string> RecoverAircraftRoot(std::string_view aircraftRoot);

// Sentences of repairs made when an operation took an aircraft's lock, kept until the program
// shows them (in order; taking them empties the list). Safe from any thread.
void NoteRecoveries(std::vector<std::string> sentences);
std::vector<std::string> TakeRecoveryReports();

// For tests only: with false, changes are made without a journal (as before there was one), so
// that a test can show what the journal protects against. True unless a test sets it.
void SetChangeJournalEnabled(bool enabled);
bool ChangeJournalEnabled();

} // namespace skinwell
