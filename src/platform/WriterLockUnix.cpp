/*
 * Takes an exclusive flock on the folder a save would write in, trying without blocking until a
 * deadline. The constructor and Covers both resolve their path through TargetOf, so the folder
 * identity and name stored by the one can be compared with those looked up by the other. handle_
 * is set only after flock succeeds, so a lock that returned early for a missing folder has Held()
 * false and covers nothing.
 */
#include "platform/WriterLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/FileOps.h"

namespace fs = std::filesystem;

namespace skinwell {

namespace {

// The folder that a save of the file writes in, and the file's name there.
struct Target {
    std::string folder;
    std::string name;
};

Target TargetOf(std::string_view filePath)
{
    const fs::path native = SaveTarget(filePath);
    Target target{native.parent_path().string(), native.filename().string()};
    // An empty folder would make open fail with ENOENT, which the constructor takes for a missing
    // folder, and nothing would be locked.
    if (target.folder.empty())
        target.folder = ".";
    return target;
}

} // namespace

WriterLock::WriterLock(std::string_view filePath, std::chrono::milliseconds wait)
{
    const Target target = TargetOf(filePath);
    name_ = target.name;
    const int fd = FileCallFails("open") ? -1 : ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw FileError(WinErrorFromErrno(errno));
    }
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    // The code is worked out before the call, so close cannot change the errno it comes from.
    auto fail = [fd](int code) {
        ::close(fd);
        throw FileError(code);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        fail(WinErrorFromErrno(errno));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    std::chrono::milliseconds pause(1);
    for (;;) {
        const int locked = FileCallFails("flock") ? -1 : ::flock(fd, LOCK_EX | LOCK_NB);
        if (locked == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            fail(WinErrorFromErrno(errno));
        const Clock::time_point now = Clock::now();
        // Checked after a failed try, so a wait of zero still makes one attempt.
        if (now >= deadline)
            fail(ErrorSharingViolation);
        // A short wait first: the other writer's read, change and save take milliseconds.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    handle_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

WriterLock::~WriterLock() { Release(); }

void WriterLock::Release()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_)); // closing the last descriptor of the lock releases it
    handle_ = -1;
}

// The folder is looked up afresh, so one deleted and made again under the same path does not match
// while its inode differs.
bool WriterLock::Covers(std::string_view filePath) const
{
    const Target target = TargetOf(filePath);
    struct stat st;
    return Held() && target.name == name_ && ::stat(target.folder.c_str(), &st) == 0 && st.st_dev == device_ &&
           st.st_ino == inode_;
}

} // namespace skinwell
