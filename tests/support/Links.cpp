#include "support/Links.h"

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
    if (!::CreateDirectoryW(link.c_str(), nullptr))
        return false;
    const HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (folder != INVALID_HANDLE_VALUE) {
        const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
        std::vector<char> buffer(sizeof(MountPoint) + names);
        MountPoint head{};
        head.tag = IO_REPARSE_TAG_MOUNT_POINT;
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

} // namespace skinwell::test
