/*
 * Makes folder links and symbolic links behind one set of functions for Windows and other systems.
 * On Windows a folder link is a junction, written by hand into a new empty folder, while both
 * kinds of symbolic link go through one helper that checks the result on disk; elsewhere the
 * standard library does the work. MakeFolderLink reports failure by its return value, the symbolic
 * links by an exception, which the Windows probe in SymlinksWork turns into a yes or no.
 */
#include "support/Links.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include <winioctl.h>
#endif

namespace fs = std::filesystem;

namespace skinwell::test {

#ifdef _WIN32

namespace {

// The mount point form of a reparse point's data, as FSCTL_SET_REPARSE_POINT takes it.
struct MountPoint {
    DWORD tag;
    WORD dataLength;
    WORD reserved;
    WORD substituteOffset, substituteLength, printOffset, printLength;
};

} // namespace

bool MakeFolderLink(const fs::path &link, const fs::path &target)
{
    std::error_code ec;
    const std::wstring substitute = L"\\??\\" + fs::absolute(target, ec).wstring();
    const std::wstring print = fs::absolute(target, ec).wstring();
    // This fails when something already stands at link, and returning here leaves that alone: the
    // removal at the end is for a folder made by this call.
    if (!::CreateDirectoryW(link.c_str(), nullptr))
        return false;
    // Backup semantics are needed to open a folder at all; the reparse flag opens the folder
    // itself instead of following it.
    const HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (folder != INVALID_HANDLE_VALUE) {
        const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
        std::vector<char> buffer(sizeof(MountPoint) + names);
        MountPoint head{};
        head.tag = IO_REPARSE_TAG_MOUNT_POINT;
        // Counts what follows the first three fields: the four name fields (8 bytes) and both
        // names with their NULs. For the target C:\t the names take (8 + 1 + 4 + 1) * 2 = 28
        // bytes, so dataLength is 36, printOffset 18 and the buffer 44 bytes.
        head.dataLength = static_cast<WORD>(8 + names);
        head.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        head.printOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
        head.printLength = static_cast<WORD>(print.size() * sizeof(wchar_t));
        std::memcpy(buffer.data(), &head, sizeof head);
        std::memcpy(buffer.data() + sizeof head, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
        std::memcpy(buffer.data() + sizeof head + head.printOffset, print.c_str(), (print.size() + 1) * sizeof(wchar_t));
        DWORD returned = 0;
        made = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                 nullptr, 0, &returned, nullptr);
        ::CloseHandle(folder);
    }
    if (!made)
        ::RemoveDirectoryW(link.c_str());
    return made;
}

#else

bool MakeFolderLink(const fs::path &link, const fs::path &target)
{
    std::error_code ec;
    fs::create_directory_symlink(target, link, ec);
    return !ec;
}

#endif

#ifdef _WIN32

namespace {

void MakeWindowsSymlink(const fs::path &target, const fs::path &link, DWORD flags)
{
    // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE: with developer mode no privilege is needed.
    const bool made = ::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags | 0x2) != 0;
    // These are the attributes of the link itself, so a link to a missing target passes.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw fs::filesystem_error("cannot create symlink", target, link,
                                   std::make_error_code(std::errc::operation_not_supported));
}

} // namespace

void MakeSymlink(const fs::path &target, const fs::path &link) { MakeWindowsSymlink(target, link, 0); }

void MakeDirectorySymlink(const fs::path &target, const fs::path &link)
{
    MakeWindowsSymlink(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
}

bool SymlinksWork()
{
    // Probed once per process. The probe is a link of the file kind although it names a folder, so
    // DeleteFileW takes it away, not RemoveDirectoryW.
    static const bool work = [] {
        std::error_code ec;
        const fs::path probe = fs::temp_directory_path(ec) / ("skinwell-link-probe-" + std::to_string(::GetCurrentProcessId()));
        try {
            MakeSymlink(probe.parent_path(), probe);
        } catch (const fs::filesystem_error &) {
            return false;
        }
        ::DeleteFileW(probe.c_str());
        return true;
    }();
    return work;
}

#else

void MakeSymlink(const fs::path &target, const fs::path &link) { fs::create_symlink(target, link); }
void MakeDirectorySymlink(const fs::path &target, const fs::path &link) { fs::create_directory_symlink(target, link); }
bool SymlinksWork() { return true; }

#endif

} // namespace skinwell::test
