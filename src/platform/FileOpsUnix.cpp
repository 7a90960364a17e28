#include "platform/FileOps.h"

#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/FileOpsInternal.h"
#include "platform/FolderIndex.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace skinwell {

namespace {

using detail::EndsWithSeparator;
using detail::kCopyChunk;
using detail::IsTempNameOf;
using detail::LimitText;
using detail::TempNameBeside;
using detail::ThrowUnreadable;

// The system calls that read, write or change names, each open to the fault seam of FileFault.h.
int SysOpen(const char *path, int flags, mode_t mode = 0)
{
    return FileCallFails("open", -1, path) ? -1 : ::open(path, flags, mode);
}
ssize_t SysRead(int fd, void *data, std::size_t size) { return FileCallFails("read", fd) ? -1 : ::read(fd, data, size); }
ssize_t SysWrite(int fd, const void *data, std::size_t size)
{
    return FileCallFails("write", fd) ? -1 : ::write(fd, data, size);
}
ssize_t SysCopyRange(int in, int out, std::size_t size)
{
    return FileCallFails("copy_file_range", out) ? -1 : ::copy_file_range(in, nullptr, out, nullptr, size, 0);
}
int SysFsync(int fd) { return FileCallFails("fsync", fd) ? -1 : ::fsync(fd); }
// Starts the write-back of a file's data without waiting for it.
int SysStartWriteBack(int fd)
{
    return FileCallFails("sync_file_range", fd) ? -1 : ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}
// The descriptor is closed either way, as a close that reports a late write error closes it too.
int SysClose(int fd)
{
    if (!FileCallFails("close", fd))
        return ::close(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
}
int SysRename(const char *from, const char *to) { return FileCallFails("rename", -1, to) ? -1 : ::rename(from, to); }
int SysMkdir(const char *path) { return FileCallFails("mkdir", -1, path) ? -1 : ::mkdir(path, 0777); }
int SysUnlink(const char *path) { return FileCallFails("unlink", -1, path) ? -1 : ::unlink(path); }
int SysRmdir(const char *path) { return FileCallFails("rmdir", -1, path) ? -1 : ::rmdir(path); }
int SysChmod(const char *path, mode_t mode) { return FileCallFails("chmod", -1, path) ? -1 : ::chmod(path, mode); }
int SysFchmod(int fd, mode_t mode) { return FileCallFails("fchmod", fd) ? -1 : ::fchmod(fd, mode); }
int SysFutimens(int fd, const timespec times[2]) { return FileCallFails("futimens", fd) ? -1 : ::futimens(fd, times); }

std::string Native(std::string_view path) { return ResolvePath(path).string(); }

// NewFile and OutputFile keep their descriptor as a native handle of the shared header.
int FdOf(std::intptr_t handle) { return static_cast<int>(handle); }

// Read-only as Windows has it: the owner may not write. Checked by hand, since the kernel lets
// root write such a file.
bool ModeReadOnly(mode_t mode) { return (mode & S_IWUSR) == 0; }

bool ParentMissing(const std::string &native)
{
    fs::path parent = fs::path(native).parent_path();
    if (parent.empty())
        return false;
    struct stat st;
    return ::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

[[noreturn]] void ThrowErrno(int err, const std::string &native)
{
    throw FileError(WinErrorFromErrno(err, err == ENOENT && ParentMissing(native)));
}

bool WriteAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = SysWrite(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the rest of `in` to `out` in fixed-size chunks; the kernel copies where it can.
bool CopyStream(int in, int out)
{
    bool kernelCopy = true;
    std::string buffer;
    for (;;) {
        if (kernelCopy) {
            ssize_t n = SysCopyRange(in, out, kCopyChunk);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return false;
            kernelCopy = false; // nothing was copied by the failed call; go on by read and write
            buffer.resize(kCopyChunk);
        }
        ssize_t n = SysRead(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

// The file that a save of native replaces: through a symbolic link, the link's file, as Windows
// writes through a link and keeps it. `st` gets what is known of it; false when nothing is there.
bool ReplacedFile(std::string &native, struct stat &st)
{
    if (::lstat(native.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(native.c_str(), real) && ::stat(real, &st) == 0)
            native = real;
        else
            st.st_mode = S_IFREG | 0666;
    }
    return true;
}

} // namespace

bool FileExists(std::string_view path)
{
    if (path.empty() || EndsWithSeparator(path))
        return false;
    struct stat st;
    return ::stat(Native(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    if (path.empty())
        return false;
    struct stat st;
    return ::stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnly(std::string_view path)
{
    struct stat st;
    return ::lstat(Native(path).c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && ModeReadOnly(st.st_mode);
}

bool CreateDirectoryLevel(std::string_view path)
{
    if (path.empty())
        return false;
    std::string native = Native(path);
    if (SysMkdir(native.c_str()) != 0)
        return false;
    FolderIndex::NoteCreated(native);
    return true;
}

FileResult EnsureDirectoryLevel(std::string_view path)
{
    if (path.empty())
        return {ErrorPathNotFound};
    std::string native = Native(path);
    if (SysMkdir(native.c_str()) == 0) {
        FolderIndex::NoteCreated(native);
        return {};
    }
    const int err = errno;
    struct stat st;
    if (err != EEXIST)
        return {WinErrorFromErrno(err, err == ENOENT && ParentMissing(native))};
    if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return {};
    return {ErrorFileExists};
}

FileResult CopyFileNoOverwrite(std::string_view from, std::string_view to, fs::path *created)
{
    int in = SysOpen(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {WinErrorFromErrno(errno)};
    struct stat st;
    const bool statted = ::fstat(in, &st) == 0;
    if (!statted || S_ISDIR(st.st_mode)) {
        const int error = statted ? ErrorAccessDenied : WinErrorFromErrno(errno);
        ::close(in);
        return {error};
    }
    NewFile out(to, st.st_mode & 0777);
    bool ok = out.IsOpen() && out.CopyFrom(in);
    if (ok) {
        // The copy is synced before anything names it. A large one's write-back starts now, so
        // that the sync then waits for little; small ones are left for that sync to write
        // together, as one request each would cost more than it saves.
        if (st.st_size >= static_cast<off_t>(kCopyChunk))
            out.StartWriteBack();
        // CopyFile keeps the time of the last change; where that cannot be set, the copy stands.
        out.CopyTimesFrom(in);
        ok = out.Keep();
    }
    ::close(in);
    if (ok && created)
        *created = out.NativePath();
    return {ok ? 0 : out.Error()};
}

bool DeleteFileAt(std::string_view path)
{
    std::string native = Native(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISLNK(st.st_mode) && ModeReadOnly(st.st_mode)) {
        errno = EACCES;
        return false;
    }
    if (SysUnlink(native.c_str()) != 0)
        return false;
    FolderIndex::NoteRemoved(native);
    return true;
}

int MoveWithoutReplacing(const fs::path &from, const fs::path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return WinErrorFromErrno(errno);
}

bool RenameReplacing(std::string_view from, std::string_view to)
{
    const std::string target = Native(to);
    const bool replacing = FileExists(to);
    if (SysRename(Native(from).c_str(), target.c_str()) != 0)
        return false;
    if (!replacing)
        FolderIndex::NoteCreated(target);
    return true;
}

bool RemoveEmptyDirectory(std::string_view path)
{
    std::string native = Native(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (SysRmdir(native.c_str()) != 0)
        return false;
    FolderIndex::NoteRemoved(native);
    return true;
}

bool RemoveCreated(const fs::path &native)
{
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return errno == ENOENT;
    if ((S_ISDIR(st.st_mode) ? SysRmdir(native.c_str()) : SysUnlink(native.c_str())) != 0)
        return false;
    FolderIndex::NoteRemoved(native.string());
    return true;
}

bool ResetAttributes(std::string_view path) { return SetReadOnly(path, false); }

bool SetReadOnly(std::string_view path, bool readOnly)
{
    std::string native = Native(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true; // a link has no attributes of its own here; its target is left alone
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return SysChmod(native.c_str(), mode) == 0;
}

std::int64_t FileSize(std::string_view path)
{
    struct stat st;
    if (::stat(Native(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

namespace {

// Checks what is at a path or an open file: a folder fails as on Windows, anything that is not a
// regular file or that is larger than the limit is refused.
void CheckReadable(const struct stat &st, const std::string &native, std::int64_t limit)
{
    if (S_ISDIR(st.st_mode))
        throw FileError(ErrorAccessDenied);
    if (!S_ISREG(st.st_mode))
        ThrowUnreadable(native, ErrorAccessDenied, "not a regular file");
    if (st.st_size > limit)
        ThrowUnreadable(native, ErrorFileTooLarge, "larger than " + LimitText(limit));
}

} // namespace

std::string ReadRegularFile(const fs::path &nativePath, std::int64_t limit)
{
    const std::string native = nativePath.string();
    // Looked at before opening, so that a device is not even opened (opening some has effects).
    struct stat st;
    if (::stat(native.c_str(), &st) != 0)
        ThrowErrno(errno, native);
    CheckReadable(st, native, limit);
    int fd = SysOpen(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        ThrowErrno(errno, native);
    // Whatever was swapped in meanwhile is what is read, so it is checked again.
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        ThrowErrno(err, native);
    }
    try {
        CheckReadable(st, native, limit);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Read straight into the result, a byte more than the size given, until the end or past the
    // limit: a file that grew meanwhile, or a kernel file that claims no size, is stopped there.
    // Such a file is read in large pieces from the start: some refuse a short read.
    const std::size_t cap = static_cast<std::size_t>(limit);
    constexpr std::size_t kPiece = 64 * 1024;
    const std::size_t given = st.st_size > 0 ? std::min(static_cast<std::size_t>(st.st_size), cap) + 1 : kPiece;
    std::string bytes(given, '\0');
    std::size_t got = 0;
    while (got <= cap) {
        if (got == bytes.size())
            bytes.resize(got + kPiece);
        ssize_t n = SysRead(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            ThrowErrno(err, native);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    if (bytes.size() > cap)
        ThrowUnreadable(native, ErrorFileTooLarge, "larger than " + LimitText(limit));
    return bytes;
}

bool IsReadableFile(std::string_view path, std::int64_t limit)
{
    if (path.empty() || EndsWithSeparator(path))
        return false;
    struct stat st;
    return ::stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
}

std::string ReadFileBytes(std::string_view path, std::int64_t limit) { return ReadRegularFile(Native(path), limit); }

fs::path WriteFileBeside(std::string_view path, std::string_view bytes)
{
    std::string native = Native(path);
    struct stat old;
    bool replacing = false;
    if (ReplacedFile(native, old)) {
        if (S_ISDIR(old.st_mode) || ModeReadOnly(old.st_mode))
            throw FileError(ErrorAccessDenied);
        if (::access(native.c_str(), W_OK) != 0 && errno == EACCES)
            throw FileError(ErrorAccessDenied); // no right to write the file, though perhaps its folder
        replacing = true;
    }

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = TempNameBeside(native, "/");
        fd = SysOpen(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            ThrowErrno(errno, native);
    }
    if (fd < 0)
        throw FileError(WinErrorFromErrno(EEXIST));

    auto fail = [&](int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        throw FileError(WinErrorFromErrno(err));
    };
    if (replacing) {
        if (SysFchmod(fd, old.st_mode & 07777) != 0)
            fail(errno);
        // Running as root must not hand a user's file over to root; where this fails, the
        // file is still written.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
    }
    if (!WriteAll(fd, bytes.data(), bytes.size()))
        fail(errno);
    if (SysFsync(fd) != 0)
        fail(errno);
    int closed = SysClose(fd);
    fd = -1;
    if (closed != 0)
        fail(errno);
    return temp;
}

void ReplaceWithWritten(const fs::path &written, std::string_view path)
{
    std::string native = Native(path);
    struct stat old;
    const bool replacing = ReplacedFile(native, old);
    if (SysRename(written.c_str(), native.c_str()) != 0) {
        const int err = errno;
        ::unlink(written.c_str());
        throw FileError(WinErrorFromErrno(err));
    }
    if (!replacing)
        FolderIndex::NoteCreated(native);
    // The rename itself lasts once the folder is on disk.
    SyncFolder(fs::path(native).parent_path());
}

namespace {

// Opens what is at a native path with the flags, makes one sync call on it and closes it again:
// false, with the errno of what failed, when the open or the call fails.
bool SyncOpened(const char *native, int flags, int (*sync)(int fd))
{
    const int fd = SysOpen(native, flags);
    if (fd < 0)
        return false;
    const bool synced = sync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return synced;
}

int SysSyncfs(int fd) { return FileCallFails("syncfs", fd) ? -1 : ::syncfs(fd); }

} // namespace

bool SyncFile(const fs::path &native)
{
    return SyncOpened(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, SysFsync);
}

// A folder's empty path is the current folder.
bool SyncFileSystemOf(const fs::path &native)
{
    return SyncOpened(native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, SysSyncfs);
}

bool SyncFolder(const fs::path &native)
{
    return SyncOpened(native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, SysFsync);
}

bool SyncCreated(const std::vector<fs::path> &files, const std::vector<fs::path> &folders)
{
    if (files.size() > detail::kSyncEachFileLimit) {
        std::vector<dev_t> devices;
        for (const fs::path &folder : folders) {
            struct stat st;
            if (::stat(folder.c_str(), &st) != 0 || std::find(devices.begin(), devices.end(), st.st_dev) != devices.end())
                continue;
            devices.push_back(st.st_dev);
            if (!SyncFileSystemOf(folder))
                return false;
        }
        return true;
    }
    return detail::SyncEach(files, folders);
}

void WriteNewFileSynced(const fs::path &native, const std::vector<std::string_view> &pieces)
{
    const int fd = SysOpen(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowErrno(errno, native.string());
    bool written = true;
    for (std::string_view piece : pieces)
        written = written && WriteAll(fd, piece.data(), piece.size());
    written = written && SysFsync(fd) == 0;
    const int err = errno;
    if (SysClose(fd) != 0 || !written) {
        ::unlink(native.c_str());
        throw FileError(WinErrorFromErrno(written ? errno : err));
    }
    FolderIndex::NoteCreated(native.string());
    SyncFolder(native.parent_path());
}

void WriteNewFile(const fs::path &native, std::string_view bytes)
{
    const int fd = SysOpen(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowErrno(errno, native.string());
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    const int err = errno;
    if (written)
        SysStartWriteBack(fd); // only a hint: the later syncs make it last either way
    if (SysClose(fd) != 0 || !written) {
        ::unlink(native.c_str());
        throw FileError(WinErrorFromErrno(written ? errno : err));
    }
    FolderIndex::NoteCreated(native.string());
}

void AppendFileSynced(const fs::path &native, std::string_view bytes)
{
    const int fd = SysOpen(native.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno(errno, native.string());
    const bool written = WriteAll(fd, bytes.data(), bytes.size()) && SysFsync(fd) == 0;
    const int err = errno;
    if (SysClose(fd) != 0 || !written)
        throw FileError(WinErrorFromErrno(written ? errno : err));
}

bool RemoveFileSynced(const fs::path &native)
{
    if (SysUnlink(native.c_str()) != 0 && errno != ENOENT)
        return false;
    FolderIndex::NoteRemoved(native.string());
    SyncFolder(native.parent_path());
    return true;
}

fs::path SaveTarget(std::string_view path)
{
    std::string native = Native(path);
    struct stat st;
    ReplacedFile(native, st);
    return native;
}

void RemoveSaveLeftovers(std::string_view path)
{
    const fs::path target = SaveTarget(path);
    const std::string name = target.filename().string();
    const std::string folder = target.parent_path().string();
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> leftovers;
    while (dirent *entry = ::readdir(dir)) {
        if (IsTempNameOf(entry->d_name, name))
            leftovers.push_back((target.parent_path() / entry->d_name).string());
    }
    ::closedir(dir);
    struct stat st;
    for (const std::string &leftover : leftovers) {
        // Only a file: a folder or a link of such a name is no save's.
        if (::lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode) && SysUnlink(leftover.c_str()) == 0)
            FolderIndex::NoteRemoved(leftover);
    }
}

NewFile::NewFile(std::string_view path, unsigned permissions) : native_(Native(path))
{
    // O_EXCL with O_CREAT follows no link, a dangling one included.
    handle_ = SysOpen(native_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(permissions));
    if (handle_ < 0)
        Fail(errno);
    else
        FolderIndex::NoteCreated(native_.string());
}

NewFile::~NewFile() { Discard(); }

bool NewFile::Fail(int err)
{
    error_ = WinErrorFromErrno(err);
    return false;
}

// Closes and removes a file that was not kept.
void NewFile::Discard()
{
    if (handle_ < 0)
        return;
    ::close(FdOf(handle_));
    Remove();
}

void NewFile::Remove()
{
    handle_ = -1;
    ::unlink(native_.c_str());
    FolderIndex::NoteRemoved(native_.string());
}

bool NewFile::Write(const void *data, std::size_t size)
{
    return WriteAll(FdOf(handle_), static_cast<const char *>(data), size) || Fail(errno);
}

bool NewFile::CopyFrom(std::intptr_t source) { return CopyStream(static_cast<int>(source), FdOf(handle_)) || Fail(errno); }

void NewFile::StartWriteBack()
{
    // Only a hint to the kernel; the sync that later waits for the data reports any failure.
    if (handle_ >= 0)
        SysStartWriteBack(FdOf(handle_));
}

bool NewFile::CopyTimesFrom(std::intptr_t source)
{
    struct stat st;
    if (::fstat(static_cast<int>(source), &st) != 0)
        return Fail(errno);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return SysFutimens(FdOf(handle_), times) == 0 || Fail(errno);
}

bool NewFile::MakeReadOnly()
{
    struct stat st;
    return (::fstat(FdOf(handle_), &st) == 0 && SysFchmod(FdOf(handle_), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) == 0) || Fail(errno);
}

bool NewFile::Keep()
{
    if (handle_ < 0)
        return false;
    if (SysClose(FdOf(handle_)) == 0) {
        handle_ = -1;
        return true;
    }
    // The descriptor is gone whatever close says, and what was written is not to be trusted.
    Fail(errno);
    Remove();
    return false;
}

OutputFile::OutputFile(std::string_view path)
{
    std::string native = Native(path);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ModeReadOnly(st.st_mode))
        throw FileError(ErrorAccessDenied);
    handle_ = SysOpen(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle_ < 0)
        ThrowErrno(errno, native);
    FolderIndex::NoteCreated(native);
}

OutputFile::~OutputFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

void OutputFile::Write(const void *data, std::size_t size)
{
    if (handle_ < 0)
        throw FileError(ErrorAccessDenied);
    if (!WriteAll(static_cast<int>(handle_), static_cast<const char *>(data), size))
        throw FileError(WinErrorFromErrno(errno));
    size_ += static_cast<std::int64_t>(size);
}

void OutputFile::Close()
{
    if (handle_ < 0)
        return;
    int result = SysClose(static_cast<int>(handle_));
    handle_ = -1;
    if (result != 0)
        throw FileError(WinErrorFromErrno(errno));
}

} // namespace skinwell
