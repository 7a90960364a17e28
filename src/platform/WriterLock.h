#pragma once
// One writer at a time for a file such as aircraft.cfg. On Linux an exclusive advisory lock
// (flock(2)) on the folder that holds the file. The folder is locked rather than the file because a save
// replaces the file by a new one (another inode) while the folder stays the same, so every writer
// that reads after taking the lock reads the last saved text. A script takes the same lock with
// util-linux's `flock <folder> <command>`. The lock lives in the kernel alone: it changes nothing
// on disk and ends with the process that holds it, however that ends.
//
// On Windows, where LockFileEx locks bytes of a file (and aircraft.cfg is another file after
// every save, while a lock file of ours would be left in the user's aircraft folder), the lock is
// a named mutex of the session, named after the folder's identity (its volume's serial number and
// file index) and the file's name in lower case: it changes nothing on disk either, and the
// system lets go of it when the process ends. A mutex belongs to the thread that took it, so a
// lock is released on the thread that took it (each holder keeps it in one scope).
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace skinwell {

class WriterLock {
public:
    // Locks the folder of the file at a program path (for a symbolic link, the folder of the file it
    // names, which is the one a save writes in). Waits while another process holds it, up to
    // WriterLockWait(), and then fails with ErrorSharingViolation ("I/O error 32"), as Windows
    // fails on a file in use. Where the folder does not exist nothing is locked: there is nothing
    // to protect, and reading the file reports what is missing. Other failures throw FileError.
    explicit WriterLock(std::string_view filePath);
    // The same with a wait of its own (zero: fails at once where another process holds the lock).
    WriterLock(std::string_view filePath, std::chrono::milliseconds wait);
    ~WriterLock();
    WriterLock(const WriterLock &) = delete;
    WriterLock &operator=(const WriterLock &) = delete;

    bool Held() const { return handle_ != -1; }
    // Whether a program path names the same file as the one this lock was taken for: the same
    // folder (whatever the spelling or link that leads there) and the same name in it.
    bool Covers(std::string_view filePath) const;
    void Release();

private:
    // The folder's descriptor (Linux) or the mutex's handle (Windows); -1: none.
    std::intptr_t handle_ = -1;
    std::uint64_t device_ = 0; // the folder's identity, as InstanceLock gives it
    std::uint64_t inode_ = 0;
    std::string name_; // the native name of the file in the folder
};

// How long a writer waits for the lock: 10 seconds unless a test sets another time.
std::chrono::milliseconds WriterLockWait();
void SetWriterLockWait(std::chrono::milliseconds wait);

} // namespace skinwell
