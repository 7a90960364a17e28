#include "platform/InstanceLock.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace skinwell {

const char *const InstanceLockFileName = ".skinwell.lock";

namespace {

// A mutex may be taken again by the thread that holds it, where a second flock of the folder
// fails: the folders this process holds are kept here, so that a second lock of one of them is
// refused as on Linux.
std::mutex heldMutex;
std::set<std::pair<std::uint64_t, std::uint64_t>> heldFolders;

std::wstring Hex(std::uint64_t value)
{
    wchar_t text[17];
    std::swprintf(text, 17, L"%llx", static_cast<unsigned long long>(value));
    return text;
}

// The record's new file before its rename: ".skinwell.lock." and six random letters or digits.
bool IsRecordLeftover(const std::wstring &name)
{
    const std::wstring prefix = std::filesystem::path(InstanceLockFileName).wstring() + L".";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

InstanceLock::InstanceLock(const std::filesystem::path &folder) : folder_(folder.empty() ? "." : folder)
{
    // The folder's identity: its volume and file index, whatever path or link leads to it.
    const HANDLE dir = CreateFileW(folder_.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = GetFileInformationByHandle(dir, &info) != 0;
    CloseHandle(dir);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return;
    device_ = info.dwVolumeSerialNumber;
    inode_ = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;

    const std::lock_guard<std::mutex> guard(heldMutex);
    if (heldFolders.count({device_, inode_})) {
        state_ = State::HeldElsewhere;
        return;
    }
    const std::wstring name = L"Local\\Skinwell.Instance." + Hex(device_) + L"." + Hex(inode_);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return;
    // An abandoned mutex is one whose holder ended without letting go: it is this process's now.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        state_ = waited == WAIT_TIMEOUT ? State::HeldElsewhere : State::Unavailable;
        CloseHandle(mutex);
        return;
    }
    heldFolders.insert({device_, inode_});
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    state_ = State::Held;
    WriteRecord();
}

void InstanceLock::WriteRecord()
{
    // New files of the record that a killed start left behind: only the holder writes them, so
    // while the lock is held every one of them is a leftover.
    const std::filesystem::path pattern = folder_ / (std::string(InstanceLockFileName) + ".*");
    WIN32_FIND_DATAW found {};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const DWORD attributes = found.dwFileAttributes;
            if (IsRecordLeftover(found.cFileName) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                DeleteFileW((folder_ / found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::filesystem::path partial;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        std::string name = std::string(InstanceLockFileName) + ".";
        for (int i = 0; i < 6; ++i)
            name += letters[random() % (sizeof letters - 1)];
        partial = folder_ / name;
        file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return; // a folder the program may not write in keeps no record; the lock holds all the same
    }
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    const bool wrote = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
                       written == text.size();
    const bool closed = CloseHandle(file) != 0;
    // The rename replaces a file of that name, a link as the link itself: nothing is followed. A
    // folder of that name cannot be replaced; then there is no record.
    if (wrote && closed &&
        MoveFileExW(partial.c_str(), (folder_ / InstanceLockFileName).c_str(), MOVEFILE_REPLACE_EXISTING))
        recordWritten_ = true;
    else
        DeleteFileW(partial.c_str());
}

InstanceLock::~InstanceLock()
{
    if (handle_ == -1)
        return;
    // Removed while the lock is still held, so the name is never a newer holder's record.
    if (recordWritten_)
        DeleteFileW((folder_ / InstanceLockFileName).c_str());
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    const std::lock_guard<std::mutex> guard(heldMutex);
    heldFolders.erase({device_, inode_});
}

} // namespace skinwell
