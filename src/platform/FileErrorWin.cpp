#include "platform/FileError.h"

#include <cerrno>
#include <windows.h>

namespace skinwell {

namespace {

// The codes of the calls this layer makes, as the program knows them: the few that name the same
// failure by another number are made one.
int FromSystem(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return 31; // a failure without a code: ERROR_GEN_FAILURE
    case ERROR_ALREADY_EXISTS: // CreateDirectoryW, MoveFileExW
        return ErrorFileExists;
    case ERROR_HANDLE_DISK_FULL:
        return ErrorDiskFull;
    default:
        return static_cast<int>(code);
    }
}

} // namespace

int LastFileError() { return FromSystem(::GetLastError()); }

int WinErrorFromErrorCode(const std::error_code &ec)
{
    // The standard library reports the system's own calls by their Windows codes, the C
    // library's by errno.
    if (ec.category() == std::system_category())
        return FromSystem(static_cast<DWORD>(ec.value()));
    return WinErrorFromErrno(ec.value());
}

void SetLastFileErrorFromErrno(int err)
{
    errno = err;
    ::SetLastError(static_cast<DWORD>(WinErrorFromErrno(err)));
}

} // namespace skinwell
