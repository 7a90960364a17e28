#include "platform/FileOps.h"

#include "platform/FileError.h"
#include "platform/FolderIndex.h"
#include "platform/WinPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace skinwell {

namespace {

constexpr std::size_t kCopyChunk = 256 * 1024;

std::string Native(std::string_view path) { return ResolvePath(path).string(); }

bool EndsWithSeparator(std::string_view path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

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
        ssize_t n = ::write(fd, data, size);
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
            ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kCopyChunk, 0);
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
        ssize_t n = ::read(in, buffer.data(), buffer.size());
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

std::string TempNameBeside(const std::string &native)
{
    static std::mt19937_64 random{std::random_device{}()};
    fs::path target(native);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx~", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    std::string name = ".";
    name += target.filename().string();
    name += suffix;
    return (target.parent_path() / name).string();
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
    if (::mkdir(native.c_str(), 0777) != 0)
        return false;
    FolderIndex::NoteCreated(native);
    return true;
}

bool EnsureDirectoryLevel(std::string_view path)
{
    if (path.empty())
        return false;
    std::string native = Native(path);
    if (::mkdir(native.c_str(), 0777) == 0) {
        FolderIndex::NoteCreated(native);
        return true;
    }
    struct stat st;
    return errno == EEXIST && ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult CopyFileNoOverwrite(std::string_view from, std::string_view to)
{
    int in = ::open(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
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
        // CopyFile keeps the time of the last change; where that cannot be set, the copy stands.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        out.SetTimes(times);
        ok = out.Keep();
    }
    ::close(in);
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
    if (::unlink(native.c_str()) != 0)
        return false;
    FolderIndex::NoteRemoved(native);
    return true;
}

bool RemoveEmptyDirectory(std::string_view path)
{
    std::string native = Native(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (::rmdir(native.c_str()) != 0)
        return false;
    FolderIndex::NoteRemoved(native);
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
    return ::chmod(native.c_str(), mode) == 0;
}

std::int64_t FileSize(std::string_view path)
{
    struct stat st;
    if (::stat(Native(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string ReadFileBytes(std::string_view path)
{
    std::string native = Native(path);
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno(errno, native);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        ThrowErrno(err, native);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileError(ErrorAccessDenied);
    }
    std::string bytes;
    if (S_ISREG(st.st_mode))
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            ThrowErrno(err, native);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void WriteFileReplacing(std::string_view path, std::string_view bytes)
{
    std::string native = Native(path);
    struct stat old;
    bool replacing = false;
    if (::lstat(native.c_str(), &old) == 0) {
        if (S_ISLNK(old.st_mode)) {
            // Write through a link to its file, as Windows does, and keep the link.
            char real[PATH_MAX];
            if (::realpath(native.c_str(), real) && ::stat(real, &old) == 0)
                native = real;
            else
                old.st_mode = S_IFREG | 0666;
        }
        if (S_ISDIR(old.st_mode) || ModeReadOnly(old.st_mode))
            throw FileError(ErrorAccessDenied);
        if (::access(native.c_str(), W_OK) != 0 && errno == EACCES)
            throw FileError(ErrorAccessDenied); // no right to write the file, though perhaps its folder
        replacing = true;
    }

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = TempNameBeside(native);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            fail(errno);
        // Running as root must not hand a user's file over to root; where this fails, the
        // file is still written.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
    }
    if (!WriteAll(fd, bytes.data(), bytes.size()))
        fail(errno);
    if (::fsync(fd) != 0)
        fail(errno);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        fail(errno);
    if (::rename(temp.c_str(), native.c_str()) != 0)
        fail(errno);
    if (!replacing)
        FolderIndex::NoteCreated(native);
    // The rename itself lasts once the folder is on disk.
    std::string folder = fs::path(native).parent_path().string();
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

NewFile::NewFile(std::string_view path, unsigned permissions) : native_(Native(path))
{
    // O_EXCL with O_CREAT follows no link, a dangling one included.
    fd_ = ::open(native_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(permissions));
    if (fd_ < 0)
        Fail(errno);
    else
        FolderIndex::NoteCreated(native_);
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
    if (fd_ < 0)
        return;
    ::close(fd_);
    Remove();
}

void NewFile::Remove()
{
    fd_ = -1;
    ::unlink(native_.c_str());
    FolderIndex::NoteRemoved(native_);
}

bool NewFile::Write(const void *data, std::size_t size)
{
    return WriteAll(fd_, static_cast<const char *>(data), size) || Fail(errno);
}

bool NewFile::CopyFrom(int sourceFd) { return CopyStream(sourceFd, fd_) || Fail(errno); }

bool NewFile::SetTimes(const timespec times[2]) { return ::futimens(fd_, times) == 0 || Fail(errno); }

bool NewFile::MakeReadOnly()
{
    struct stat st;
    return (::fstat(fd_, &st) == 0 && ::fchmod(fd_, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) == 0) || Fail(errno);
}

bool NewFile::Keep()
{
    if (fd_ < 0)
        return false;
    if (::close(fd_) == 0) {
        fd_ = -1;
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
    fd_ = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        ThrowErrno(errno, native);
    FolderIndex::NoteCreated(native);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void OutputFile::Write(const void *data, std::size_t size)
{
    if (fd_ < 0)
        throw FileError(ErrorAccessDenied);
    if (!WriteAll(fd_, static_cast<const char *>(data), size))
        throw FileError(WinErrorFromErrno(errno));
    size_ += static_cast<std::int64_t>(size);
}

void OutputFile::Close()
{
    if (fd_ < 0)
        return;
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0)
        throw FileError(WinErrorFromErrno(errno));
}

} // namespace skinwell
