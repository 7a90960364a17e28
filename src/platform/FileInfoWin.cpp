#include "platform/FileInfo.h"

#include "platform/FileError.h"
#include "platform/WinPathInternal.h"

#include <windows.h>

#include <chrono>
#include <cstdint>

namespace fs = std::filesystem;

namespace skinwell {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Symbolic links and junctions are the links of Windows; other reparse points (a cloud file's
// placeholder, a deduplicated file) stand for the file they are.
bool IsLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

FileInfo InfoOf(DWORD attributes, std::int64_t size, bool link)
{
    FileInfo info;
    if (link)
        info.kind = FileKind::Link;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        info.kind = FileKind::Folder;
    else
        info.kind = FileKind::File;
    info.readOnly = info.kind == FileKind::File && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.size = info.kind == FileKind::File ? size : 0;
    return info;
}

FileInfo InfoOf(HANDLE handle)
{
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return {FileKind::Other}; // a device or a pipe in the file's place
    BY_HANDLE_FILE_INFORMATION about;
    if (!::GetFileInformationByHandle(handle, &about))
        return {};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool link = (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
                      IsLinkTag(tag.ReparseTag);
    return InfoOf(about.dwFileAttributes, (static_cast<std::int64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow,
                  link);
}

// The attributes of the name itself, without opening it (most names are no reparse point); a
// reparse point's tag from its folder's listing, where FindFirstFileW gives it.
FileInfo Look(const fs::path &native, bool follow)
{
    const std::wstring path = detail::LongPath(native);
    if (path.starts_with(L"\\\\.\\"))
        return {FileKind::Other}; // a device name ("nul"), never opened to be looked at
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    const std::int64_t size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return InfoOf(data.dwFileAttributes, size, false);
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW(path.c_str(), &found);
    const bool link = find != INVALID_HANDLE_VALUE && IsLinkTag(found.dwReserved0);
    if (find != INVALID_HANDLE_VALUE)
        ::FindClose(find);
    if (!link)
        return InfoOf(data.dwFileAttributes, size, false);
    if (!follow)
        return InfoOf(data.dwFileAttributes, 0, true);
    // Through the link: what opening it reaches.
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const FileInfo info = InfoOf(handle);
    ::CloseHandle(handle);
    return info;
}

} // namespace

FileInfo LinkInfo(const fs::path &native) { return Look(native, false); }

FileInfo PathInfo(const fs::path &native) { return Look(native, true); }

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

std::optional<fs::file_time_type> ModifiedTime(const fs::path &native)
{
    const HANDLE file = ::CreateFileW(detail::LongPath(native).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FILETIME written{};
    const bool read = ::GetFileTime(file, nullptr, nullptr, &written);
    ::CloseHandle(file);
    if (!read)
        return std::nullopt;
    // 100 ns ticks since 1601, made ticks since 1970 before they are made nanoseconds (which
    // would overflow counted from 1601).
    constexpr std::int64_t TicksTo1970 = 116444736000000000;
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    const std::chrono::system_clock::time_point since1970{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds((ticks - TicksTo1970) * 100))};
    return fs::file_time_type::clock::from_sys(since1970);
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
