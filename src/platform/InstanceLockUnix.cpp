#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skinwell {

const char *const InstanceLockFileName = ".skinwell.lock";

namespace {

// The record's new file before its rename: ".skinwell.lock." and six random letters or digits.
bool IsRecordLeftover(const std::string &name)
{
    const std::string prefix = std::string(InstanceLockFileName) + ".";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

bool WriteAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

InstanceLock::InstanceLock(const std::filesystem::path &folder) : folder_(folder.empty() ? "." : folder)
{
    // O_DIRECTORY: only a folder is locked; O_NONBLOCK: nothing in the folder's place can block.
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        ::close(fd);
        return;
    }
    handle_ = fd;
    state_ = State::Held;
    WriteRecord();
}

void InstanceLock::WriteRecord()
{
    const int folderFd = static_cast<int>(handle_);
    // Everything is done relative to the folder's descriptor, so the record stays in the folder
    // that is locked whatever happens to the working folder's path meanwhile.
    // New files of the record that a killed start left behind: only the holder writes them, so
    // while the lock is held every one of them is a leftover.
    if (const int listFd = ::dup(folderFd); listFd >= 0) {
        if (DIR *dir = ::fdopendir(listFd)) {
            while (const dirent *entry = ::readdir(dir)) {
                struct stat info {};
                if (IsRecordLeftover(entry->d_name) &&
                    ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
                    ::unlinkat(folderFd, entry->d_name, 0);
            }
            ::closedir(dir);
        } else {
            ::close(listFd);
        }
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string partial;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        partial = std::string(InstanceLockFileName) + ".";
        for (int i = 0; i < 6; ++i)
            partial += letters[random() % (sizeof letters - 1)];
        fd = ::openat(folderFd, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return; // a folder the program may not write in keeps no record; the lock holds all the same
    }
    if (fd < 0)
        return;
    const bool written = WriteAll(fd, std::to_string(::getpid()) + "\n");
    const bool closed = ::close(fd) == 0;
    // rename replaces whatever has the name, a link as the link itself: nothing is followed. A
    // folder of that name cannot be replaced; then there is no record.
    if (written && closed && ::renameat(folderFd, partial.c_str(), folderFd, InstanceLockFileName) == 0)
        recordWritten_ = true;
    else
        ::unlinkat(folderFd, partial.c_str(), 0);
}

InstanceLock::~InstanceLock()
{
    if (handle_ < 0)
        return;
    const int folderFd = static_cast<int>(handle_);
    // Removed while the lock is still held, so the name is never a newer holder's record.
    if (recordWritten_)
        ::unlinkat(folderFd, InstanceLockFileName, 0);
    ::close(folderFd);
}

} // namespace skinwell
