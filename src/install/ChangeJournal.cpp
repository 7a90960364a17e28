#include "install/ChangeJournal.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <utility>
#include <zlib.h>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"
#include "install/Install.h"
#include "platform/FileError.h"
#include "platform/FileInfo.h"
#include "platform/FileOps.h"
#include "platform/FolderIndex.h"
#include "platform/WinPath.h"
#include "platform/WriterLock.h"

namespace fs = std::filesystem;

namespace skinwell {

namespace {

std::atomic<bool> journalEnabled{true};

std::mutex reportsMutex;
std::vector<std::string> pendingReports;

// The journal's first record; a file that does not begin with it is no journal of ours.
constexpr std::string_view kMagic = "skinwell change journal 1";
// What the journal may hold: the earlier aircraft.cfg and a list of names.
constexpr std::int64_t kJournalLimit = AircraftCfgFileLimit + (std::int64_t{64} << 20);

// A record's check against a torn or unwritten tail: zlib's CRC-32, which reads several bytes a
// step (a journal holds the whole earlier aircraft.cfg, and every change writes one).
std::uint32_t Checksum(std::string_view bytes)
{
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.data()), bytes.size()));
}

// One record: "<tag> <length> <checksum>\n<bytes>\n". A record cut off or damaged (a power cut
// during an append that was not yet synced) ends the journal there; nothing was done on its
// strength, since every change waits for its record to be synced.
// A record's first line, through the "\n" its bytes follow.
std::string RecordHead(std::string_view tag, std::string_view bytes)
{
    char head[64];
    std::snprintf(head, sizeof head, " %zu %08lx\n", bytes.size(), static_cast<unsigned long>(Checksum(bytes)));
    return std::string(tag) + head;
}

void AppendRecord(std::string &out, std::string_view tag, std::string_view bytes)
{
    out += RecordHead(tag, bytes);
    out += bytes;
    out += '\n';
}

struct Record {
    std::string tag;
    std::string bytes;
};

std::vector<Record> ParseRecords(std::string_view data)
{
    std::vector<Record> records;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t lineEnd = data.find('\n', at);
        if (lineEnd == std::string_view::npos)
            break;
        const std::string line(data.substr(at, lineEnd - at));
        char tag[32];
        std::size_t length = 0;
        unsigned long sum = 0;
        if (std::sscanf(line.c_str(), "%31s %zu %lx", tag, &length, &sum) != 3)
            break;
        const std::size_t start = lineEnd + 1;
        if (length > data.size() - start || data.size() - start - length < 1 || data[start + length] != '\n')
            break;
        const std::string_view bytes = data.substr(start, length);
        if (Checksum(bytes) != sum)
            break;
        records.push_back({tag, std::string(bytes)});
        at = start + length + 1;
    }
    return records;
}

struct Journal {
    bool valid = false; // its opening records are whole: the change may have begun
    ChangeKind kind = ChangeKind::Install;
    std::string run;
    std::string earlier;
    std::optional<std::string> earlierDigest; // a removal's: the earlier bytes' RemovalDigest
    fs::path primary; // empty: the run's own journal
    std::vector<std::string> labels;
    std::vector<fs::path> created;
    std::vector<fs::path> aircraft;
    std::string texture;
};

// What the journal at a native path says; nullopt when there is none.
std::optional<Journal> ReadJournal(const fs::path &path)
{
    std::string data;
    try {
        data = ReadRegularFile(path, kJournalLimit);
    } catch (const FileError &e) {
        if (e.Code() == ErrorFileNotFound || e.Code() == ErrorPathNotFound)
            return std::nullopt;
        throw;
    }
    Journal journal;
    const std::vector<Record> records = ParseRecords(data);
    bool magic = false, config = false;
    for (const Record &record : records) {
        if (record.tag == "journal")
            magic = record.bytes == kMagic;
        else if (record.tag == "kind")
            journal.kind = record.bytes == "removal" ? ChangeKind::Removal : ChangeKind::Install;
        else if (record.tag == "run")
            journal.run = record.bytes;
        else if (record.tag == "primary")
            journal.primary = NativeFromBytes(record.bytes);
        else if (record.tag == "config") {
            journal.earlier = record.bytes;
            config = true;
        } else if (record.tag == "earlier") {
            journal.earlierDigest = record.bytes;
            config = true;
        } else if (record.tag == "label")
            journal.labels.push_back(record.bytes);
        else if (record.tag == "create")
            journal.created.push_back(NativeFromBytes(record.bytes));
        else if (record.tag == "aircraft")
            journal.aircraft.push_back(NativeFromBytes(record.bytes));
        else if (record.tag == "texture")
            journal.texture = record.bytes;
    }
    journal.valid = magic && config && !journal.run.empty();
    return journal;
}

bool Exists(const fs::path &native) { return LinkInfo(native).Exists(); }

// The file's bytes, or nullopt when it cannot be read.
std::optional<std::string> CurrentBytes(const fs::path &configNative)
{
    try {
        return ReadRegularFile(configNative, AircraftCfgFileLimit);
    } catch (const FileError &) {
        return std::nullopt;
    }
}

std::string AircraftName(const fs::path &configNative)
{
    return NativeToProgram(configNative.parent_path().filename());
}

std::string Quoted(const std::vector<std::string> &labels)
{
    std::string text;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0)
            text += i + 1 == labels.size() ? " and " : ", ";
        text += "\"" + labels[i] + "\"";
    }
    return text;
}

// Removes the journal and what unfinished saves of the file left beside it.
void Finish(const fs::path &configNative, const fs::path &journalPath)
{
    RemoveSaveLeftovers(NativeToProgram(configNative));
    if (!RemoveFileSynced(journalPath))
        throw FileError(LastFileError());
}

} // namespace

fs::path JournalPathFor(const fs::path &configNative)
{
    return configNative.parent_path() / ("." + configNative.filename().string() + ".journal");
}

ChangeJournal::ChangeJournal(fs::path configNative, ChangeKind kind, std::string_view earlierBytes, std::string runId,
                             const fs::path &primaryConfig, std::string_view label, std::string_view textureValue)
    : config_(std::move(configNative)), path_(JournalPathFor(config_))
{
    std::string data;
    AppendRecord(data, "journal", kMagic);
    AppendRecord(data, "kind", kind == ChangeKind::Removal ? "removal" : "install");
    AppendRecord(data, "run", runId);
    if (!primaryConfig.empty())
        AppendRecord(data, "primary", NativeBytes(primaryConfig));
    if (!label.empty())
        AppendRecord(data, "label", label);
    if (kind == ChangeKind::Removal)
        AppendRecord(data, "texture", textureValue);
    // Last of the opening records: a journal without it was cut off before any change began.
    // A removal keeps only the earlier bytes' length and digest: all its recovery asks is
    // whether its save replaced the file. An install, taken back, gives the file its exact
    // earlier bytes: written from those bytes themselves, since an aircraft.cfg may be large and
    // the journal makes no copy of it.
    if (kind == ChangeKind::Removal) {
        AppendRecord(data, "earlier", RemovalDigest(earlierBytes));
        WriteNewFileSynced(path_, std::string_view(data));
        return;
    }
    const std::string configHead = RecordHead("config", earlierBytes);
    // A journal still there is a killed writer's, taken care of when its lock was taken; one
    // left now (a recovery that failed) is not overwritten but reported.
    WriteNewFileSynced(path_, {data, configHead, earlierBytes, "\n"});
}

ChangeJournal::ChangeJournal(Unsynced, fs::path configNative, std::string_view earlierDigest, std::string runId,
                             std::string_view label, std::string_view textureValue)
    : config_(std::move(configNative)), path_(JournalPathFor(config_))
{
    std::string data;
    AppendRecord(data, "journal", kMagic);
    AppendRecord(data, "kind", "removal");
    AppendRecord(data, "run", runId);
    if (!label.empty())
        AppendRecord(data, "label", label);
    AppendRecord(data, "texture", textureValue);
    AppendRecord(data, "earlier", earlierDigest);
    WriteNewFile(path_, data);
}

void ChangeJournal::Sync()
{
    if (!SyncFile(path_) || !SyncFolder(path_.parent_path()))
        throw FileError(LastFileError());
}

void ChangeJournal::AddInstall(std::string_view label, const std::vector<fs::path> &created)
{
    std::string data;
    if (!label.empty())
        AppendRecord(data, "label", label);
    for (const fs::path &native : created)
        AppendRecord(data, "create", NativeBytes(native));
    if (!data.empty())
        AppendFileSynced(path_, data);
}

void ChangeJournal::AddAircraft(const fs::path &configNative)
{
    std::string data;
    AppendRecord(data, "aircraft", NativeBytes(configNative));
    AppendFileSynced(path_, data);
}

bool ChangeJournal::Remove() { return RemoveFileSynced(path_); }

bool ChangeJournal::RemoveUnsynced() { return RemoveCreated(path_); }

// The length and CRC-32 of the bytes (see RecoverChange).
std::string RemovalDigest(std::string_view earlierBytes)
{
    char digest[48];
    std::snprintf(digest, sizeof digest, "%zu %08lx", earlierBytes.size(),
                  static_cast<unsigned long>(Checksum(earlierBytes)));
    return digest;
}

std::string NewRunId()
{
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard<std::mutex> hold(mutex);
    char id[24];
    std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(random()));
    return id;
}

std::vector<std::string> RecoverChange(const fs::path &configNative)
{
    const fs::path journalPath = JournalPathFor(configNative);
    const std::optional<Journal> journal = ReadJournal(journalPath);
    if (!journal)
        return {};
    std::vector<std::string> reports;
    const std::string configPath = NativeToProgram(configNative);
    if (!journal->valid) {
        // Cut off while it was written: nothing had changed yet.
        Finish(configNative, journalPath);
        return reports;
    }

    if (journal->kind == ChangeKind::Removal) {
        // The save writes beside the file and renames over it, under the lock this recovery
        // holds now: the file has either its earlier bytes or the saved ones. Unsaved, it has
        // the earlier length and digest exactly, so a save is never taken to have happened when
        // it did not, and a folder whose section is still named is never deleted. A save that
        // happened is missed only if the saved file had the earlier length and a colliding
        // CRC-32 as well; its folder would then stay, nothing lost. (A journal of an earlier
        // version holds the earlier bytes whole.)
        const std::optional<std::string> now = CurrentBytes(configNative);
        const bool saved = now && (journal->earlierDigest ? RemovalDigest(*now) != *journal->earlierDigest
                                                          : *now != journal->earlier);
        if (saved) {
            // The section is out and saved: the deletion of its folder is finished. A removal
            // that keeps the folder records none; and a folder that a livery of the file names
            // now stays all the same.
            if (!SectionUsingTextureFolder(DecodeTextBytes(*now), journal->texture))
                DeleteTextureFolder(NativeToProgram(configNative.parent_path()), journal->texture);
            SyncFolder(configNative.parent_path());
            reports.push_back("A removal of " + Quoted(journal->labels) + " from " + AircraftName(configNative) +
                              " was interrupted and has been finished.");
        }
        Finish(configNative, journalPath);
        return reports;
    }

    if (!journal->primary.empty()) {
        // Another aircraft of a run: done when the run's own journal is gone or is a later run's.
        const std::optional<Journal> primary = ReadJournal(JournalPathFor(journal->primary));
        if (!primary || !primary->valid || primary->run != journal->run) {
            Finish(configNative, journalPath);
            return reports;
        }
    } else {
        // The run's own journal goes last: while it is there, the run's other aircraft are
        // taken back too, each under its own lock.
        for (const fs::path &other : journal->aircraft) {
            WriterLock lock(NativeToProgram(other));
            if (lock.Held()) {
                std::vector<std::string> more = RecoverChange(other);
                reports.insert(reports.end(), more.begin(), more.end());
            }
        }
    }

    // Taken back: what the install made, newest first (a folder once it is empty), then the
    // earlier bytes of aircraft.cfg where it no longer has them.
    bool undone = true;
    for (auto made = journal->created.rbegin(); made != journal->created.rend(); ++made) {
        const FileInfo info = LinkInfo(*made);
        if (!info.Exists())
            continue;
        // A folder that another program has put a file into meanwhile stays, with that file.
        if (!RemoveCreated(*made) && info.kind != FileKind::Folder)
            undone = false;
    }
    const std::optional<std::string> now = CurrentBytes(configNative);
    if (!now || *now != journal->earlier)
        WriteFileReplacing(configPath, journal->earlier);
    if (!undone)
        throw FileError(ErrorAccessDenied, "An interrupted installation into " + AircraftName(configNative) +
                                               " could not be undone: a file it made cannot be removed");
    for (const fs::path &made : journal->created) {
        if (Exists(made))
            SyncFolder(made);
    }
    SyncFolder(configNative.parent_path());
    Finish(configNative, journalPath);
    std::vector<std::string> labels = journal->labels;
    reports.insert(reports.begin(), "An installation " + (labels.empty() ? std::string() : "of " + Quoted(labels) + " ") +
                                        "into " + AircraftName(configNative) +
                                        " was interrupted and has been undone.");
    return reports;
}

std::vector<std::string> RecoverAircraft(std::string_view configPath)
{
    if (!Exists(JournalPathFor(SaveTarget(configPath))))
        return {};
    // A journal whose aircraft another process holds locked is that writer's, at work now: not
    // waited for, and not taken for a killed writer's. Whoever locks the aircraft next, after
    // that writer, finds it repaired or repairs it.
    std::optional<WriterLock> lock;
    try {
        lock.emplace(configPath, std::chrono::milliseconds::zero());
    } catch (const FileError &e) {
        if (e.Code() == ErrorSharingViolation)
            return {};
        throw;
    }
    if (!lock->Held())
        return {};
    return RecoverChange(SaveTarget(configPath));
}

std::vector<std::string> RecoverAircraftRoot(std::string_view aircraftRoot)
{
    std::vector<std::string> reports;
    // The look for journals resolves the root's path once, not once for each aircraft.
    std::optional<FolderIndex> folders;
    folders.emplace();
    for (const std::string &product : ListInstalledProducts(aircraftRoot)) {
        try {
            const std::string config = std::string(aircraftRoot) + product + "\\aircraft.cfg";
            if (!Exists(JournalPathFor(SaveTarget(config))))
                continue;
            // A repair changes the folders the index has seen: from here on, each path afresh.
            folders.reset();
            std::vector<std::string> more = RecoverAircraft(config);
            reports.insert(reports.end(), more.begin(), more.end());
        } catch (const std::exception &e) {
            reports.push_back("An interrupted change of " + product + " could not be finished or undone: " +
                              e.what() + ".");
        }
    }
    return reports;
}

void NoteRecoveries(std::vector<std::string> sentences)
{
    std::lock_guard<std::mutex> hold(reportsMutex);
    for (std::string &sentence : sentences)
        pendingReports.push_back(std::move(sentence));
}

std::vector<std::string> TakeRecoveryReports()
{
    std::lock_guard<std::mutex> hold(reportsMutex);
    return std::exchange(pendingReports, {});
}

void SetChangeJournalEnabled(bool enabled) { journalEnabled = enabled; }

bool ChangeJournalEnabled() { return journalEnabled; }

} // namespace skinwell
