#pragma once
// One Skinwell per working folder. Two programs in one folder would share temp, and the one that
// starts a download empties it under the other's.
//
// On Linux the lock is an exclusive advisory lock, flock(2), on the working folder itself: it lives in the
// kernel alone and ends with the process that holds it, however that ends, so a crash leaves
// nothing that keeps the next start out. The folder is opened by its native path, whatever bytes
// its name holds. While the lock is held, the file .skinwell.lock in the folder names the holder's
// process id for the user; it is only a record, written beside and renamed into place, so
// whatever stood at that name before (a file left by a crash, a FIFO, a link, a dangling link) is
// replaced and never opened, let alone followed. A script asks whether a Skinwell runs in a folder
// with util-linux's `flock -n <folder> true`.
//
// On Windows the lock is a named mutex of the session, named after the folder's identity (its
// volume's serial number and its file index, so every path to the folder meets the same one):
// the system releases it when the process ends, however it ends. The record is written the
// same way, replaced with MoveFileExW.
#include <cstdint>
#include <filesystem>

namespace skinwell {

// The lock file's name in the working folder.
extern const char *const InstanceLockFileName;

class InstanceLock {
public:
    enum class State {
        Held,          // this process holds the folder
        HeldElsewhere, // another process holds it
        Unavailable,   // no lock can be taken here (the folder cannot be opened or locked)
    };

    // Tries to take the lock of the folder (a native path) without waiting.
    explicit InstanceLock(const std::filesystem::path &folder);
    // Removes the lock file and lets go of the folder.
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State GetState() const { return state_; }
    bool Held() const { return state_ == State::Held; }
    // The folder's identity whatever path leads to it (also when another process holds it; zero
    // when it could not be opened): on Linux its device and inode, on Windows its volume's serial
    // number and its file index.
    std::uint64_t Device() const { return device_; }
    std::uint64_t Inode() const { return inode_; }

private:
    void WriteRecord();

    std::filesystem::path folder_;
    // The folder's descriptor (Linux) or the mutex's handle (Windows); -1: none.
    std::intptr_t handle_ = -1;
    State state_ = State::Unavailable;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool recordWritten_ = false;
};

} // namespace skinwell
