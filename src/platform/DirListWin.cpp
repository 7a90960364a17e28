#include "platform/DirListInternal.h"

#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/WinPathInternal.h"

#include <cerrno>
#include <windows.h>

namespace skinwell::detail {

namespace {

bool IsLink(const WIN32_FIND_DATAW &data)
{
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// A folder of the path that is a file fails as a missing folder does, as on Linux (NTFS says
// ERROR_DIRECTORY, Wine ERROR_INVALID_NAME).
int ListingError(DWORD code)
{
    if (code == ERROR_DIRECTORY || code == ERROR_INVALID_NAME)
        return ErrorPathNotFound;
    ::SetLastError(code);
    return LastFileError();
}

} // namespace

// The system matches the pattern itself, as FindFirstFile always has (short names too, but for a
// pattern ending in "."), and the entries come in the file system's own order: NTFS's is
// ascending without regard to case, FAT's the order they were made in.
std::vector<DirEntry> ListMatching(const std::filesystem::path &folder, std::string_view pattern, bool fail)
{
    std::vector<DirEntry> entries;
    const bool noDot = !pattern.empty() && pattern.back() == '.' && pattern != "*.*";
    // Only the listing that fails goes through the fault seam: the others pass a failure over.
    if (fail && FileCallFails("opendir"))
        throw FileError(WinErrorFromErrno(errno, true));
    std::wstring query = LongPath(folder);
    if (!query.empty() && query.back() != L'\\')
        query += L'\\';
    query += AnsiToWide(pattern);
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileExW(query.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        // No entry matches: the folder is there and lists nothing.
        if (!fail || code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES)
            return entries;
        throw FileError(ListingError(code));
    }
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..")
            continue;
        // A final "." asks for names without a dot. NTFS also gives a name whose short form has
        // none (".hidden" is "HIDDEN~1"), and Wine every name: only the long names count here.
        if (noDot && name.find(L'.') != std::wstring_view::npos)
            continue;
        DirEntry entry;
        entry.name = WideToAnsi(name);
        entry.isSymlink = IsLink(data);
        entry.isDirectory = !entry.isSymlink && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(find, &data));
    const DWORD code = ::GetLastError();
    ::FindClose(find);
    if (fail && code != ERROR_NO_MORE_FILES)
        throw FileError(ListingError(code));
    return entries;
}

} // namespace skinwell::detail
