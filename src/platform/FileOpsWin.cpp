#include "platform/FileOps.h"

#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/FileInfo.h"
#include "platform/FileOpsInternal.h"
#include "platform/WinPath.h"
#include "platform/WinPathInternal.h"

#include <algorithm>
#include <windows.h>

namespace fs = std::filesystem;

namespace skinwell {

namespace {

using detail::EndsWithSeparator;
using detail::IsTempNameOf;
using detail::kCopyChunk;
using detail::LimitText;
using detail::LongPath;
using detail::TempNameBeside;
using detail::ThrowUnreadable;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t Held(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// The calls that read, write or change names, each open to the fault seam of FileFault.h under
// the name of the Linux call it stands for, so that one fault test serves both systems. A call on
// an open file is told with the file's path (a handle is no descriptor).
bool Fails(const char *name, const fs::path &on)
{
    if (!CurrentFileFault())
        return false;
    return FileCallFails(name, -1, NativeBytes(on).c_str());
}

HANDLE SysCreate(const fs::path &native, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    if (Fails("open", native))
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(LongPath(native).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool SysRead(HANDLE file, const fs::path &native, void *data, std::size_t size, DWORD &got)
{
    got = 0;
    return !Fails("read", native) && ::ReadFile(file, data, static_cast<DWORD>(size), &got, nullptr);
}

bool SysWrite(HANDLE file, const fs::path &native, const void *data, std::size_t size, DWORD &put)
{
    put = 0;
    return !Fails("write", native) && ::WriteFile(file, data, static_cast<DWORD>(size), &put, nullptr);
}

bool SysFlush(HANDLE file, const fs::path &native) { return !Fails("fsync", native) && ::FlushFileBuffers(file); }

// The handle is closed either way, as a close that reports a late write error closes it too.
bool SysClose(HANDLE file, const fs::path &native)
{
    if (!Fails("close", native))
        return ::CloseHandle(file);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(error);
    return false;
}

bool SysMove(const fs::path &from, const fs::path &to, DWORD flags)
{
    return !Fails("rename", to) && ::MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), flags);
}

bool SysMkdir(const fs::path &native)
{
    return !Fails("mkdir", native) && ::CreateDirectoryW(LongPath(native).c_str(), nullptr);
}

bool SysUnlink(const fs::path &native) { return !Fails("unlink", native) && ::DeleteFileW(LongPath(native).c_str()); }

bool SysRmdir(const fs::path &native)
{
    return !Fails("rmdir", native) && ::RemoveDirectoryW(LongPath(native).c_str());
}

bool SysSetAttributes(const fs::path &native, DWORD attributes)
{
    return !Fails("chmod", native) && ::SetFileAttributesW(LongPath(native).c_str(), attributes);
}

// Sets the attributes of an open file (FILE_ATTRIBUTE_NORMAL for none).
bool SysSetHandleAttributes(HANDLE file, const fs::path &native, DWORD attributes)
{
    if (Fails("fchmod", native))
        return false;
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

fs::path Native(std::string_view path) { return ResolvePath(path); }

// The attributes of the name itself; INVALID_FILE_ATTRIBUTES (with the error) when nothing is there.
DWORD AttributesOf(const fs::path &native) { return ::GetFileAttributesW(LongPath(native).c_str()); }

bool Fail(DWORD error)
{
    ::SetLastError(error);
    return false;
}

[[noreturn]] void ThrowLast() { throw FileError(LastFileError()); }

bool WriteAll(HANDLE file, const fs::path &native, const char *data, std::size_t size)
{
    while (size > 0) {
        // WriteFile takes at most 4 GB at once.
        const std::size_t piece = std::min<std::size_t>(size, std::size_t{1} << 30);
        DWORD put = 0;
        if (!SysWrite(file, native, data, piece, put))
            return false;
        data += put;
        size -= put;
    }
    return true;
}

// The file that a save of native replaces: through a symbolic link, the file the link names, as
// Windows writes through a link and keeps it; else the path's own (also where nothing is yet).
fs::path ReplacedFile(const fs::path &native, FileInfo &info)
{
    info = LinkInfo(native);
    if (info.kind != FileKind::Link)
        return native;
    const HANDLE file = ::CreateFileW(LongPath(native).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        info.kind = FileKind::File; // a dangling link: the save makes the file it names no more
        return native;
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
        final.resize(n);
        n = ::GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(file);
    if (n == 0 || n >= final.size())
        return native;
    final.resize(n);
    const fs::path target(final);
    info = LinkInfo(target);
    return target;
}

// Checks what is at a path or an open file: a folder fails as on Windows, anything that is not a
// file on a disk (a device, a pipe) or that is larger than the limit is refused.
void CheckReadable(HANDLE file, const fs::path &native, std::int64_t limit)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        ThrowUnreadable(native, ErrorAccessDenied, "not a regular file");
    BY_HANDLE_FILE_INFORMATION about;
    if (!::GetFileInformationByHandle(file, &about))
        ThrowLast();
    if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw FileError(ErrorAccessDenied);
    const std::int64_t size = (static_cast<std::int64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    if (size > limit)
        ThrowUnreadable(native, ErrorFileTooLarge, "larger than " + LimitText(limit));
}

// A device name ("nul", "com1", "\\.\pipe\x") is never opened: opening some has effects.
bool IsDeviceName(const fs::path &native) { return LongPath(native).starts_with(L"\\\\.\\"); }

} // namespace

bool FileExists(std::string_view path)
{
    if (path.empty() || EndsWithSeparator(path))
        return false;
    const FileInfo info = PathInfo(Native(path));
    return info.Exists() && info.kind != FileKind::Folder;
}

bool DirectoryExists(std::string_view path)
{
    return !path.empty() && PathInfo(Native(path)).kind == FileKind::Folder;
}

bool IsReadOnly(std::string_view path)
{
    const DWORD attributes = AttributesOf(Native(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool CreateDirectoryLevel(std::string_view path) { return !path.empty() && SysMkdir(Native(path)); }

FileResult EnsureDirectoryLevel(std::string_view path)
{
    if (path.empty())
        return {ErrorPathNotFound};
    const fs::path native = Native(path);
    if (SysMkdir(native))
        return {};
    const int error = LastFileError();
    if (error != ErrorFileExists)
        return {error};
    return {LinkInfo(native).kind == FileKind::Folder ? 0 : ErrorFileExists};
}

FileResult CopyFileNoOverwrite(std::string_view from, std::string_view to, fs::path *created)
{
    const fs::path source = Native(from);
    // A folder cannot be opened as a file: that fails with ERROR_ACCESS_DENIED, as on Linux.
    const HANDLE in = SysCreate(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN);
    if (in == INVALID_HANDLE_VALUE)
        return {LastFileError()};
    BY_HANDLE_FILE_INFORMATION about{};
    if (::GetFileType(in) != FILE_TYPE_DISK || !::GetFileInformationByHandle(in, &about)) {
        ::CloseHandle(in);
        return {ErrorAccessDenied};
    }
    // CopyFile keeps read-only.
    NewFile out(to, (about.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666);
    bool ok = out.IsOpen() && out.CopyFrom(Held(in));
    if (ok) {
        // CopyFile keeps the time of the last change; where that cannot be set, the copy stands.
        out.CopyTimesFrom(Held(in));
        ok = out.Keep();
    }
    ::CloseHandle(in);
    if (ok && created)
        *created = out.NativePath();
    return {ok ? 0 : out.Error()};
}

bool DeleteFileAt(std::string_view path)
{
    const fs::path native = Native(path);
    const FileInfo info = LinkInfo(native);
    if (!info.Exists())
        return false;
    if (info.kind == FileKind::Folder)
        return Fail(ERROR_ACCESS_DENIED);
    if (info.kind == FileKind::Link) {
        // The link goes, never what it names; a link to a folder is removed as a folder.
        const DWORD attributes = AttributesOf(native);
        const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        return folderLink ? SysRmdir(native) : SysUnlink(native);
    }
    if (info.readOnly)
        return Fail(ERROR_ACCESS_DENIED);
    return SysUnlink(native);
}

int MoveWithoutReplacing(const fs::path &from, const fs::path &to)
{
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails with ERROR_NOT_SAME_DEVICE.
    if (::MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), 0))
        return 0;
    return LastFileError();
}

bool RenameReplacing(std::string_view from, std::string_view to)
{
    return SysMove(Native(from), Native(to), MOVEFILE_REPLACE_EXISTING);
}

bool RemoveEmptyDirectory(std::string_view path)
{
    const fs::path native = Native(path);
    return LinkInfo(native).kind == FileKind::Folder && SysRmdir(native);
}

bool RemoveCreated(const fs::path &native)
{
    const DWORD attributes = AttributesOf(native);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return SysRmdir(native); // a folder, or a link to one: the link goes, never its folder
    // Windows deletes no read-only file; what was made is removed whatever its attributes.
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !SysSetAttributes(native, attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    return SysUnlink(native);
}

bool ResetAttributes(std::string_view path)
{
    // "Archive alone" clears read-only, hidden and system; a link's own attributes are left.
    const fs::path native = Native(path);
    const DWORD attributes = AttributesOf(native);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return true;
    return SysSetAttributes(native, FILE_ATTRIBUTE_ARCHIVE);
}

bool SetReadOnly(std::string_view path, bool readOnly)
{
    const fs::path native = Native(path);
    const DWORD attributes = AttributesOf(native);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return true; // a link's target is left alone
    const DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
    return wanted == attributes || SysSetAttributes(native, wanted);
}

std::int64_t FileSize(std::string_view path)
{
    const FileInfo info = PathInfo(Native(path));
    return info.Exists() && info.kind != FileKind::Folder ? info.size : -1;
}

std::string ReadRegularFile(const fs::path &native, std::int64_t limit)
{
    if (IsDeviceName(native))
        ThrowUnreadable(native, ErrorAccessDenied, "not a regular file");
    // A folder cannot be opened as a file (ERROR_ACCESS_DENIED), as on Linux.
    const HANDLE file = SysCreate(native, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE)
        ThrowLast();
    std::string bytes;
    try {
        CheckReadable(file, native, limit);
        const std::size_t cap = static_cast<std::size_t>(limit);
        // Read until the end or past the limit: a file that grew meanwhile is stopped there.
        std::string buffer(64 * 1024, '\0');
        while (bytes.size() <= cap) {
            DWORD got = 0;
            if (!SysRead(file, native, buffer.data(), buffer.size(), got))
                ThrowLast();
            if (got == 0)
                break;
            bytes.append(buffer.data(), got);
        }
        if (bytes.size() > cap)
            ThrowUnreadable(native, ErrorFileTooLarge, "larger than " + LimitText(limit));
    } catch (...) {
        ::CloseHandle(file);
        throw;
    }
    ::CloseHandle(file);
    return bytes;
}

bool IsReadableFile(std::string_view path, std::int64_t limit)
{
    if (path.empty() || EndsWithSeparator(path))
        return false;
    const fs::path native = Native(path);
    if (IsDeviceName(native))
        return false;
    const FileInfo info = PathInfo(native);
    return info.kind == FileKind::File && info.size <= limit;
}

std::string ReadFileBytes(std::string_view path, std::int64_t limit) { return ReadRegularFile(Native(path), limit); }

fs::path WriteFileBeside(std::string_view path, std::string_view bytes)
{
    FileInfo old;
    const fs::path native = ReplacedFile(Native(path), old);
    DWORD keep = 0; // the old file's attributes that the new one takes over
    if (old.Exists()) {
        if (old.kind == FileKind::Folder || old.readOnly)
            throw FileError(ErrorAccessDenied);
        // The rename over it needs it opened for deleting: a program that holds it open without
        // letting that (the running simulator) fails the save here, before anything is written.
        const HANDLE probe = ::CreateFileW(LongPath(native).c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            ThrowLast();
        ::CloseHandle(probe);
        const DWORD attributes = AttributesOf(native);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            keep = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    }

    const std::wstring &whole = native.native();
    const std::size_t cut = whole.find_last_of(L"\\/");
    const fs::path folder = cut == std::wstring::npos ? fs::path() : fs::path(whole.substr(0, cut + 1));
    const std::string name = NativeBytes(cut == std::wstring::npos ? native : fs::path(whole.substr(cut + 1)));
    fs::path temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder / NativeFromBytes(TempNameBeside(name, "/"));
        file = SysCreate(temp, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, keep == 0 ? FILE_ATTRIBUTE_NORMAL : keep);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            ThrowLast();
    }
    if (file == INVALID_HANDLE_VALUE)
        throw FileError(ErrorFileExists);

    auto fail = [&] {
        const int error = LastFileError();
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        ::DeleteFileW(LongPath(temp).c_str());
        throw FileError(error);
    };
    if (!WriteAll(file, temp, bytes.data(), bytes.size()) || !SysFlush(file, temp))
        fail();
    const bool closed = SysClose(file, temp);
    file = INVALID_HANDLE_VALUE;
    if (!closed)
        fail();
    return temp;
}

void ReplaceWithWritten(const fs::path &written, std::string_view path)
{
    FileInfo old;
    const fs::path native = ReplacedFile(Native(path), old);
    // Write-through: the call returns once the rename is on the disk.
    if (!SysMove(written, native, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int error = LastFileError();
        ::DeleteFileW(LongPath(written).c_str());
        throw FileError(error);
    }
    SyncFolder(native.parent_path());
}

namespace {

// Flushes an open handle of what is at a native path and closes it: false, with the flush's
// error, when the flush fails.
bool FlushAndClose(HANDLE file, const fs::path &native)
{
    const bool flushed = SysFlush(file, native);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(error);
    return flushed;
}

// Opens what is at a native path for writing (FlushFileBuffers asks for that), flushes it and
// closes it again: false, with the error of what failed, when the open or the flush fails.
bool FlushOpened(const fs::path &native, DWORD flags)
{
    const HANDLE file = SysCreate(native, GENERIC_WRITE, kShareAll, OPEN_EXISTING, flags);
    return file != INVALID_HANDLE_VALUE && FlushAndClose(file, native);
}

} // namespace

bool SyncFile(const fs::path &native)
{
    if (FlushOpened(native, FILE_FLAG_OPEN_REPARSE_POINT))
        return true;
    // A read-only file takes no handle for writing; NewFile flushed such a copy before it made it
    // read-only, so it is on the disk already.
    const DWORD error = ::GetLastError();
    const DWORD attributes = AttributesOf(native);
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    ::SetLastError(error);
    return false;
}

// NTFS flushes a folder opened as such: its index and the log of the changes to its names, so
// the names made in it before are on the disk after. A file system that cannot flush a folder
// (FAT, a network share: ERROR_INVALID_FUNCTION) keeps no more than its files' own flushes give,
// and that is all the program can have there; such a folder counts as synced.
bool SyncFolder(const fs::path &native)
{
    if (FlushOpened(native.empty() ? fs::path(L".") : native, FILE_FLAG_BACKUP_SEMANTICS))
        return true;
    const DWORD error = ::GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

bool SyncFileSystemOf(const fs::path &native)
{
    // The volume's own handle, which only an administrator may open for writing.
    std::wstring volume(MAX_PATH, L'\0');
    if (!::GetVolumePathNameW(LongPath(native.empty() ? fs::path(L".") : native).c_str(), volume.data(),
                              static_cast<DWORD>(volume.size())))
        return false;
    volume.resize(volume.find(L'\0'));
    if (volume.starts_with(L"\\\\?\\"))
        volume.erase(0, 4);
    while (!volume.empty() && volume.back() == L'\\')
        volume.pop_back();
    const HANDLE file = ::CreateFileW((L"\\\\.\\" + volume).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    return file != INVALID_HANDLE_VALUE && FlushAndClose(file, native);
}

bool SyncCreated(const std::vector<fs::path> &files, const std::vector<fs::path> &folders)
{
    // Windows has no flush of a file system for a user, so each file is flushed on its own.
    return detail::SyncEach(files, folders);
}

void WriteNewFileSynced(const fs::path &native, const std::vector<std::string_view> &pieces)
{
    // CREATE_NEW takes no name that is there, a link's included.
    const HANDLE file = SysCreate(native, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        ThrowLast();
    bool written = true;
    for (std::string_view piece : pieces)
        written = written && WriteAll(file, native, piece.data(), piece.size());
    written = written && SysFlush(file, native);
    const int error = written ? 0 : LastFileError();
    if (!SysClose(file, native) || !written) {
        const int reason = written ? LastFileError() : error;
        ::DeleteFileW(LongPath(native).c_str());
        throw FileError(reason);
    }
    SyncFolder(native.parent_path());
}

void WriteNewFile(const fs::path &native, std::string_view bytes)
{
    const HANDLE file = SysCreate(native, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        ThrowLast();
    const bool written = WriteAll(file, native, bytes.data(), bytes.size());
    const int error = written ? 0 : LastFileError();
    if (!SysClose(file, native) || !written) {
        const int reason = written ? LastFileError() : error;
        ::DeleteFileW(LongPath(native).c_str());
        throw FileError(reason);
    }
}

void AppendFileSynced(const fs::path &native, std::string_view bytes)
{
    const HANDLE file = SysCreate(native, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        ThrowLast();
    const bool written = WriteAll(file, native, bytes.data(), bytes.size()) && SysFlush(file, native);
    const int error = written ? 0 : LastFileError();
    if (!SysClose(file, native) || !written)
        throw FileError(written ? LastFileError() : error);
}

bool RemoveFileSynced(const fs::path &native)
{
    if (!SysUnlink(native)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return false;
    }
    SyncFolder(native.parent_path());
    return true;
}

fs::path SaveTarget(std::string_view path)
{
    FileInfo info;
    return ReplacedFile(Native(path), info);
}

namespace {

// Whether a name in the file's folder is one that a save of the file leaves: the file system
// matches names without regard to case, so a save given "AIRCRAFT.CFG" also owns what killed
// saves of "aircraft.cfg" left. The file's part of the name is compared as the system compares
// names, the rest exactly.
bool IsSaveLeftoverOf(const std::wstring &entry, const std::wstring &fileName)
{
    const int length = static_cast<int>(fileName.size());
    if (entry.size() <= fileName.size() + 1 || entry[0] != L'.' ||
        ::CompareStringOrdinal(entry.c_str() + 1, length, fileName.c_str(), length, TRUE) != CSTR_EQUAL)
        return false;
    const std::wstring asWritten = L"." + fileName + entry.substr(fileName.size() + 1);
    return IsTempNameOf(detail::WideToUtf8(asWritten), detail::WideToUtf8(fileName));
}

} // namespace

void RemoveSaveLeftovers(std::string_view path)
{
    const fs::path target = SaveTarget(path);
    const std::wstring name = target.filename().wstring();
    const fs::path folder = target.parent_path();
    std::wstring query = LongPath(folder.empty() ? fs::path(L".") : folder);
    if (!query.empty() && query.back() != L'\\')
        query += L'\\';
    query += L".*~";
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileExW(query.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<fs::path> leftovers;
    do {
        // Only a file: a folder or a link of such a name is no save's.
        const DWORD attributes = data.dwFileAttributes;
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            IsSaveLeftoverOf(data.cFileName, name))
            leftovers.push_back(folder / fs::path(std::wstring(data.cFileName)));
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    for (const fs::path &leftover : leftovers)
        SysUnlink(leftover);
}

NewFile::NewFile(std::string_view path, unsigned permissions) : native_(Native(path))
{
    // CREATE_NEW follows no link, a dangling one included: any name that is there fails it.
    const HANDLE file = SysCreate(native_, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(LastFileError());
        return;
    }
    handle_ = Held(file);
    readOnly_ = (permissions & 0222) == 0;
}

NewFile::~NewFile() { Discard(); }

bool NewFile::Fail(int err)
{
    error_ = err;
    return false;
}

void NewFile::Discard()
{
    if (handle_ == -1)
        return;
    ::CloseHandle(HandleOf(handle_));
    Remove();
}

void NewFile::Remove()
{
    handle_ = -1;
    ::DeleteFileW(LongPath(native_).c_str());
}

bool NewFile::Write(const void *data, std::size_t size)
{
    return WriteAll(HandleOf(handle_), native_, static_cast<const char *>(data), size) || Fail(LastFileError());
}

bool NewFile::CopyFrom(std::intptr_t source)
{
    std::string buffer(kCopyChunk, '\0');
    for (;;) {
        DWORD got = 0;
        if (!SysRead(HandleOf(source), native_, buffer.data(), buffer.size(), got))
            return Fail(LastFileError());
        if (got == 0)
            return true;
        if (!Write(buffer.data(), got))
            return false;
    }
}

// Windows has no hint to start writing a file back; FlushFileBuffers waits for all of it.
void NewFile::StartWriteBack() {}

bool NewFile::CopyTimesFrom(std::intptr_t source)
{
    FILETIME access, change;
    if (!::GetFileTime(HandleOf(source), nullptr, &access, &change))
        return Fail(LastFileError());
    if (Fails("futimens", native_) || !::SetFileTime(HandleOf(handle_), nullptr, &access, &change))
        return Fail(LastFileError());
    return true;
}

bool NewFile::MakeReadOnly()
{
    readOnly_ = true;
    return true;
}

bool NewFile::Keep()
{
    if (handle_ == -1)
        return false;
    const HANDLE file = HandleOf(handle_);
    // Once read-only, the file takes no handle to flush it through, so it is flushed now.
    bool ok = !readOnly_ || (SysFlush(file, native_) && SysSetHandleAttributes(file, native_, FILE_ATTRIBUTE_READONLY));
    const int error = ok ? 0 : LastFileError();
    if (SysClose(file, native_) && ok) {
        handle_ = -1;
        return true;
    }
    // The handle is gone whatever the close says, and what was written is not to be trusted.
    Fail(ok ? LastFileError() : error);
    handle_ = -1;
    if (readOnly_)
        ::SetFileAttributesW(LongPath(native_).c_str(), FILE_ATTRIBUTE_NORMAL);
    Remove();
    return false;
}

OutputFile::OutputFile(std::string_view path)
{
    const fs::path native = Native(path);
    const FileInfo info = PathInfo(native);
    if (info.Exists() && info.kind != FileKind::Folder && info.readOnly)
        throw FileError(ErrorAccessDenied);
    const HANDLE file = SysCreate(native, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE)
        ThrowLast();
    handle_ = Held(file);
}

OutputFile::~OutputFile()
{
    if (handle_ != -1)
        ::CloseHandle(HandleOf(handle_));
}

void OutputFile::Write(const void *data, std::size_t size)
{
    if (handle_ == -1)
        throw FileError(ErrorAccessDenied);
    if (!WriteAll(HandleOf(handle_), fs::path(), static_cast<const char *>(data), size))
        ThrowLast();
    size_ += static_cast<std::int64_t>(size);
}

void OutputFile::Close()
{
    if (handle_ == -1)
        return;
    const bool closed = SysClose(HandleOf(handle_), fs::path());
    handle_ = -1;
    if (!closed)
        ThrowLast();
}

} // namespace skinwell
