#pragma once
// The file operations the program needs, on program paths (resolved by ResolvePath).
// Read-only is the absence of the owner's write bit, checked here so that it holds for root too.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileError.h"

namespace skinwell {

bool FileExists(std::string_view path);      // false for folders and for a name ending in "\"
bool DirectoryExists(std::string_view path);
bool IsReadOnly(std::string_view path);

// How a file operation that the program passes over on failure went: 0, or the Windows error code
// of the failure (FileErrorText gives its text).
struct FileResult {
    int error = 0;
    bool Ok() const { return error == 0; }
    explicit operator bool() const { return Ok(); }
};

// Creates the last level only; false when it exists already or cannot be created.
bool CreateDirectoryLevel(std::string_view path);
// Creates the last level unless a folder is there already; fails with ErrorFileExists when the
// name is taken by a file or a symbolic link (which is never followed), and with the reason when
// the folder cannot be created.
FileResult EnsureDirectoryLevel(std::string_view path);
// Streams the file into a NewFile; fails when the target exists (ErrorFileExists), the source is
// a folder (ErrorAccessDenied), or anything else fails. A partly written target is removed. With
// `created`, a copy that succeeds puts the native path of the file it made there.
FileResult CopyFileNoOverwrite(std::string_view from, std::string_view to, std::filesystem::path *created = nullptr);
// Fails on a folder and on a read-only file (as on Windows); a symbolic link is deleted as a file.
bool DeleteFileAt(std::string_view path);
// Renames a file or folder at a native path to another where nothing of that name is, never
// replacing anything: 0, or the Windows code (ErrorFileExists when the name is taken,
// ErrorNotSameDevice when the two are on different file systems).
int MoveWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to);
// Renames a file at a program path over whatever file has the other name; false, with
// LastFileError(), when that fails.
bool RenameReplacing(std::string_view from, std::string_view to);
// Removes an empty folder; false when it is not empty or does not exist.
bool RemoveEmptyDirectory(std::string_view path);
// For undoing an operation: removes what it created, given by the native path ResolvePath gave
// for it then, so that exactly that name goes: a file whatever its attributes (a read-only copy
// too), a folder once it is empty. False when it is still there.
bool RemoveCreated(const std::filesystem::path &native);
// Windows' "archive alone": clears read-only, hidden and system (on Linux: the owner's write bit
// is set again).
bool ResetAttributes(std::string_view path);
// Sets or clears read-only (the owner's write bit).
bool SetReadOnly(std::string_view path, bool readOnly);
std::int64_t FileSize(std::string_view path); // -1 when it is no file

// The most the program reads of each kind of file it reads whole. A file on the user's disk may
// be anything (a link to /dev/zero, a pipe, a sparse file of terabytes), so no read is unbounded.
constexpr std::int64_t DescriptorFileLimit = std::int64_t{4} << 20;  // installerinfo.txt
constexpr std::int64_t SettingsFileLimit = std::int64_t{4} << 20;    // Steam's libraryfolders.vdf
// Bottles' bottle.yml and Lutris' game files, of a few KB each: the YAML parser reads some 2 MB a
// second, so their limit is lower, that no one file can hold the start up for long.
constexpr std::int64_t YamlSettingsFileLimit = std::int64_t{1} << 20;
constexpr std::int64_t PictureFileLimit = std::int64_t{16} << 20;    // thumbnails and previews
constexpr std::int64_t AircraftCfgFileLimit = std::int64_t{64} << 20; // aircraft.cfg

// A file that is there but that the program does not read: not a regular file (a pipe, a device,
// a socket) or larger than the limit for its kind. Its text names the file:
// "\"<path>\" is not a file Skinwell can read: larger than 64 MB."
class UnreadableFileError : public FileError {
public:
    UnreadableFileError(int code, const std::string &text) : FileError(code, text) {}
};

// Reads a whole regular file of at most `limit` bytes at a native path. A symbolic link is
// followed to what it names, but only a regular file is opened, and that without blocking, so a
// pipe or device in the file's place can neither hang the program nor feed it without end; no
// more than `limit` bytes are read, whatever size the file claims. Failures throw FileError (the
// Windows text for a missing file, "File access denied" for a folder), UnreadableFileError for the
// cases above.
std::string ReadRegularFile(const std::filesystem::path &native, std::int64_t limit);

// Whether a program path names a regular file (through links) of at most `limit` bytes.
bool IsReadableFile(std::string_view path, std::int64_t limit);

// Reading and writing whole files; failures throw FileError. Reads as ReadRegularFile does.
std::string ReadFileBytes(std::string_view path, std::int64_t limit = AircraftCfgFileLimit);
// Writes beside the file and renames over it, keeping the old file's permissions; a read-only
// target fails with "File access denied" before anything is written; a failed write leaves the
// old file as it was and removes the new one.
void WriteFileReplacing(std::string_view path, std::string_view bytes);
// The two halves of WriteFileReplacing, for a change that writes its new file early and makes it
// the file only once what it names is on disk: WriteFileBeside makes the checks, writes the new
// file beside the old one (the old file's permissions, data synced) and gives its native path;
// ReplaceWithWritten renames it over the file and syncs the folder, removing it when that fails.
std::filesystem::path WriteFileBeside(std::string_view path, std::string_view bytes);
void ReplaceWithWritten(const std::filesystem::path &written, std::string_view path);
// The native path of the file that WriteFileReplacing replaces for a program path: through a
// symbolic link, the file the link names; else the path's own (also where nothing is there yet).
std::filesystem::path SaveTarget(std::string_view path);
// Removes the new files that saves of this file by WriteFileReplacing left beside it when they
// were killed before their rename: regular files named "." + the file's name + "." + 12
// lower-case hex digits + "~", and nothing else. Another save of the same file may be writing
// such a file, so this is for a caller that holds the file's WriterLock. Failures are passed over.
void RemoveSaveLeftovers(std::string_view path);
// A new name beside the file at a program path, in the form of a save's new file ("." + the
// file's name + "." + 12 lower-case hex digits + "~"), for a file that is written beside its name
// and renamed into place.
std::string NameBeside(std::string_view path);

// Durability, on native paths. SyncFile waits until a file's data and size are on disk (fsync,
// FlushFileBuffers), SyncFolder the same for a folder's names; false, with LastFileError(), when
// that fails.
bool SyncFile(const std::filesystem::path &native);
bool SyncFolder(const std::filesystem::path &native);
// Waits until everything written to the file system that holds a folder is on disk (syncfs):
// one wait for many new files instead of one each. Windows lets only an administrator flush a
// whole volume, so there this syncs nothing and fails with ErrorAccessDenied; SyncCreated is the
// call for both systems.
bool SyncFileSystemOf(const std::filesystem::path &nativeFolder);
// Makes new files and folders durable, the files' data before the folders' names: few files each
// on its own, many by one sync of each file system they are on where the system has that.
// False, with LastFileError(), at the first that fails.
bool SyncCreated(const std::vector<std::filesystem::path> &files, const std::vector<std::filesystem::path> &folders);
// A small record file such as a change's journal: created where nothing of its name is (no link
// followed), written, synced and its folder synced before this returns; a failure removes it and
// throws FileError. AppendFileSynced adds bytes and syncs them. RemoveFileSynced removes it (true
// also when it is not there) and syncs its folder.
void WriteNewFileSynced(const std::filesystem::path &native, std::string_view bytes);
// The same for bytes given in pieces, written one after the other (no copy of them made).
void WriteNewFileSynced(const std::filesystem::path &native, const std::vector<std::string_view> &pieces);
// Such a record file written without the waits: its data started on its way to the disk
// (sync_file_range; nothing on Windows) and nothing synced. Synced later (SyncFile, then
// SyncFolder), after another file of the folder has been synced, it costs the disk no flush of
// its own: the file system wrote it out with that one.
void WriteNewFile(const std::filesystem::path &native, std::string_view bytes);
void AppendFileSynced(const std::filesystem::path &native, std::string_view bytes);
bool RemoveFileSynced(const std::filesystem::path &native);

// A file created for writing where nothing of its name exists: an existing file, folder or link
// (a dangling one too) is never opened, let alone changed. Unless Keep succeeds, the file is
// removed again, so a write that fails leaves no part of it. Error() says why the last failing
// step failed (a Windows error code; 0 while none did).
class NewFile {
public:
    // Permission bits as for open(2), less the umask.
    explicit NewFile(std::string_view path, unsigned permissions = 0666);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool IsOpen() const { return handle_ != -1; }
    int Error() const { return error_; }
    bool Write(const void *data, std::size_t size);
    // Copies the rest of an open file in, given by its native handle (a descriptor on Linux, a
    // HANDLE on Windows); the kernel copies where it can.
    bool CopyFrom(std::intptr_t source);
    // Starts writing the data to the disk without waiting (sync_file_range), so that a later
    // SyncFile of many such files waits for little. Windows has no such hint: nothing happens.
    void StartWriteBack();
    // Gives the file the times of the last access and change of an open file (its native handle).
    bool CopyTimesFrom(std::intptr_t source);
    // Read-only as Windows has it: every write bit cleared.
    bool MakeReadOnly();
    // Closes the file and keeps it; false (and the file removed) when closing fails.
    bool Keep();
    // The native path the file was created at.
    const std::filesystem::path &NativePath() const { return native_; }

private:
    bool Fail(int err);
    void Discard();
    void Remove();

    std::filesystem::path native_;
    std::intptr_t handle_ = -1; // a descriptor on Linux, a HANDLE on Windows; -1 when none
    int error_ = 0;
    // Windows: made read-only as it is kept, since a read-only file can be neither written nor
    // flushed through a handle opened after.
    bool readOnly_ = false;
};

// A file created (or emptied) for writing raw bytes, closed by its destructor.
// Failures throw FileError.
class OutputFile {
public:
    explicit OutputFile(std::string_view path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    void Write(const void *data, std::size_t size);
    std::int64_t Size() const { return size_; }
    void Close();

private:
    std::intptr_t handle_ = -1; // as NewFile's
    std::int64_t size_ = 0;
};

} // namespace skinwell
