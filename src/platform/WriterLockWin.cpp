#include "platform/WriterLock.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/FileOps.h"

namespace fs = std::filesystem;

namespace skinwell {

namespace {

// A mutex may be taken again by the thread that holds it, where a second flock of the folder
// waits: the files this process holds are kept here, and a second lock of one of them waits for
// the first as a lock of another process does.
using HeldFile = std::tuple<std::uint64_t, std::uint64_t, std::string>;
std::mutex heldMutex;
std::set<HeldFile> heldFiles;

// Takes the mutex and notes the file as held by this process; WAIT_TIMEOUT while it is held.
DWORD TryTake(HANDLE mutex, const HeldFile &file)
{
    const std::lock_guard<std::mutex> guard(heldMutex);
    if (heldFiles.count(file))
        return WAIT_TIMEOUT;
    // An abandoned mutex is one whose holder ended without letting go: it is this one's now.
    DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_ABANDONED)
        waited = WAIT_OBJECT_0;
    if (waited == WAIT_OBJECT_0)
        heldFiles.insert(file);
    return waited;
}

// The folder that a save of the file writes in, and the file's name there in lower case (names
// compare without regard to case), as UTF-8.
struct Target {
    fs::path folder;
    std::string name;
};

Target TargetOf(std::string_view filePath)
{
    const fs::path native = SaveTarget(filePath);
    Target target{native.parent_path(), {}};
    if (target.folder.empty())
        target.folder = ".";
    std::wstring name = native.filename().wstring();
    if (!name.empty())
        CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    const int size = static_cast<int>(name.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
    target.name.assign(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, name.data(), size, target.name.data(), length, nullptr, nullptr);
    return target;
}

// The folder's volume serial number and file index; false with GetLastError's code when the
// folder cannot be opened or is no folder.
bool FolderIdentity(const fs::path &folder, std::uint64_t &device, std::uint64_t &inode, DWORD &error)
{
    const HANDLE dir = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = GetFileInformationByHandle(dir, &info) != 0;
    error = known ? ERROR_SUCCESS : GetLastError();
    CloseHandle(dir);
    if (!known)
        return false;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = ERROR_DIRECTORY;
        return false;
    }
    device = info.dwVolumeSerialNumber;
    inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// The name is the folder's identity and a hash of the file's name (a name of 255 characters
// would not fit in a mutex's name), FNV-1a over its bytes.
std::wstring MutexName(std::uint64_t device, std::uint64_t inode, const std::string &name)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 0x100000001b3u;
    wchar_t text[96];
    std::swprintf(text, 96, L"Local\\Skinwell.Writer.%llx.%llx.%016llx", static_cast<unsigned long long>(device),
                  static_cast<unsigned long long>(inode), static_cast<unsigned long long>(hash));
    return text;
}

} // namespace

WriterLock::WriterLock(std::string_view filePath, std::chrono::milliseconds wait)
{
    const Target target = TargetOf(filePath);
    name_ = target.name;
    if (FileCallFails("open"))
        throw FileError(WinErrorFromErrno(errno));
    std::uint64_t device = 0, inode = 0;
    DWORD error = ERROR_SUCCESS;
    if (!FolderIdentity(target.folder, device, inode, error)) {
        // No folder: nothing to protect, and reading the file reports what is missing.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY)
            return;
        throw FileError(static_cast<int>(error));
    }
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(device, inode, name_).c_str());
    if (!mutex)
        throw FileError(static_cast<int>(GetLastError()));

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (FileCallFails("flock")) {
            CloseHandle(mutex);
            throw FileError(WinErrorFromErrno(errno));
        }
        const DWORD waited = TryTake(mutex, HeldFile{device, inode, name_});
        if (waited == WAIT_OBJECT_0)
            break;
        if (waited != WAIT_TIMEOUT) {
            const DWORD code = GetLastError();
            CloseHandle(mutex);
            throw FileError(static_cast<int>(code));
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            CloseHandle(mutex);
            throw FileError(ErrorSharingViolation);
        }
        // A short wait first: the other writer's read, change and save take milliseconds.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    device_ = device;
    inode_ = inode;
}

WriterLock::~WriterLock() { Release(); }

void WriterLock::Release()
{
    if (handle_ == -1)
        return;
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    {
        const std::lock_guard<std::mutex> guard(heldMutex);
        heldFiles.erase(HeldFile{device_, inode_, name_});
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
    handle_ = -1;
}

bool WriterLock::Covers(std::string_view filePath) const
{
    if (!Held())
        return false;
    const Target target = TargetOf(filePath);
    std::uint64_t device = 0, inode = 0;
    DWORD error = ERROR_SUCCESS;
    return target.name == name_ && FolderIdentity(target.folder, device, inode, error) && device == device_ &&
           inode == inode_;
}

} // namespace skinwell
