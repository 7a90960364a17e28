#include "platform/FileInfo.h"

#include "platform/FileError.h"
#include "platform/WinPathInternal.h"

#include <windows.h>

namespace fs = std::filesystem;

namespace skinwell {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Symbolic links and junctions are the links of Windows; other reparse points (a cloud file's
// placeholder, a deduplicated file) stand for the file they are.
bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

FileInfo InfoOf(HANDLE handle)
{
    FileInfo info;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        info.kind = FileKind::Other; // a device or a pipe in the file's place
        return info;
    }
    BY_HANDLE_FILE_INFORMATION about;
    if (!::GetFileInformationByHandle(handle, &about))
        return info;
    info.volume = about.dwVolumeSerialNumber;
    info.size = (static_cast<std::int64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool reparse = (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                         ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
                         IsLinkTag(tag.ReparseTag);
    if (reparse)
        info.kind = FileKind::Link;
    else if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        info.kind = FileKind::Folder;
    else
        info.kind = FileKind::File;
    info.readOnly = info.kind == FileKind::File && (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (info.kind != FileKind::File)
        info.size = 0;
    return info;
}

// Opened for its attributes alone: no sharing is refused, nothing is read.
FileInfo Look(const fs::path &native, DWORD flags)
{
    const HANDLE handle = ::CreateFileW(detail::LongPath(native).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const FileInfo info = InfoOf(handle);
    ::CloseHandle(handle);
    return info;
}

} // namespace

FileInfo LinkInfo(const fs::path &native) { return Look(native, FILE_FLAG_OPEN_REPARSE_POINT); }

FileInfo PathInfo(const fs::path &native) { return Look(native, 0); }

std::optional<std::uint64_t> FreeSpaceAt(const fs::path &nativeFolder)
{
    std::wstring folder = detail::LongPath(nativeFolder);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
}

OpenedItem::OpenedItem(const fs::path &native)
{
    // Others may read it meanwhile, but neither write, rename nor delete it, so that the name
    // names this file for as long as it is held.
    const HANDLE handle = ::CreateFileW(detail::LongPath(native).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = LastFileError();
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    kind_ = InfoOf(handle).kind;
    if (kind_ == FileKind::None || kind_ == FileKind::Link)
        kind_ = FileKind::Other;
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            final = detail::LongPath(native);
            break;
        }
        if (n < final.size()) {
            final.resize(n);
            break;
        }
        final.resize(n);
    }
    readPath_ = fs::path(final);
}

OpenedItem::~OpenedItem() { Close(); }

void OpenedItem::Close()
{
    if (handle_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

} // namespace skinwell
