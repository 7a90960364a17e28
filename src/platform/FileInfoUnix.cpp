/*
 * Answers questions about native paths through stat calls, and holds an opened item by its
 * descriptor. LinkInfo and PathInfo differ only in lstat against stat and share InfoOf. OpenedItem
 * takes its kind from the descriptor, not from the path, so a rename after the open cannot change
 * the answer.
 */
#include "platform/FileInfo.h"

#include "platform/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace skinwell {

namespace {

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::File;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

FileInfo InfoOf(const struct stat &st)
{
    FileInfo info;
    info.kind = KindOf(st.st_mode);
    info.readOnly = info.kind == FileKind::File && (st.st_mode & S_IWUSR) == 0;
    info.size = info.kind == FileKind::File ? static_cast<std::int64_t>(st.st_size) : 0;
    return info;
}

} // namespace

FileInfo LinkInfo(const std::filesystem::path &native)
{
    struct stat st;
    return ::lstat(native.c_str(), &st) == 0 ? InfoOf(st) : FileInfo{};
}

FileInfo PathInfo(const std::filesystem::path &native)
{
    struct stat st;
    // A link whose target is gone fails here and gives None, while LinkInfo still reports a Link.
    return ::stat(native.c_str(), &st) == 0 ? InfoOf(st) : FileInfo{};
}

std::optional<std::uint64_t> FreeSpaceAt(const std::filesystem::path &nativeFolder)
{
    struct statvfs vfs {};
    // An empty path means the current folder, which statvfs would not accept as an empty string.
    if (::statvfs(nativeFolder.empty() ? "." : nativeFolder.c_str(), &vfs) != 0)
        return std::nullopt;
    // f_bavail counts units of f_frsize bytes: 1000 units of 4096 are 4096000 bytes. The cast
    // comes first so that the product is formed in 64 bits.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::optional<std::filesystem::file_time_type> ModifiedTime(const std::filesystem::path &native)
{
    std::error_code ec;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(native, ec);
    if (ec)
        return std::nullopt;
    return modified;
}

OpenedItem::OpenedItem(const std::filesystem::path &native)
{
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = LastFileError();
        return;
    }
    handle_ = fd;
    struct stat st;
    kind_ = ::fstat(fd, &st) == 0 ? KindOf(st.st_mode) : FileKind::Other;
    // The descriptor's own name in /proc reaches the opened file, whatever became of its path.
    readPath_ = "/proc/self/fd/" + std::to_string(fd);
}

OpenedItem::~OpenedItem() { Close(); }

void OpenedItem::Close()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    // Makes a second Close, such as the destructor's, do nothing; the old number may by then
    // belong to another file.
    handle_ = -1;
}

} // namespace skinwell
