/*
 * Turns failure codes into the errors and texts the program shows. An errno becomes a Windows
 * code, FileErrorText puts that code into words, and FileError carries both. FileErrorNaming can
 * later rebuild such an error with a path in front, and it tells whether that is still needed by
 * comparing the text with the one the code alone would give.
 */
#include "platform/FileError.h"

#include <cerrno>

#include "platform/WinPath.h"

namespace skinwell {

std::string FileErrorText(int code)
{
    switch (code) {
    case ErrorFileNotFound:
        return "File not found";
    case ErrorPathNotFound:
        return "Invalid filename";
    case ErrorAccessDenied:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

FileError::FileError(int code) : FileError(code, FileErrorText(code)) {}

FileError::FileError(int code, const std::string &text) : std::runtime_error(text), code_(code) {}

// The std::string on the right makes this a comparison of characters, not of pointers.
bool IsPlainFileError(const FileError &error) { return error.what() == FileErrorText(error.Code()); }

FileError FileErrorNaming(const FileError &error, std::string_view path)
{
    // Keeps paths from stacking up: once named, an error is no longer plain, so a second pass
    // gives it back unchanged.
    if (!IsPlainFileError(error))
        return error;
    return FileError(error.Code(), "\"" + FullProgramPath(path) + "\": " + error.what());
}

int WinErrorFromErrno(int err, bool parentMissing)
{
    switch (err) {
    case ENOENT:
        // Only ENOENT needs the flag, since it does not tell a missing file from a missing folder.
        return parentMissing ? ErrorPathNotFound : ErrorFileNotFound;
    case ENOTDIR:
        return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ErrorAccessDenied;
    case EBUSY:
    case ETXTBSY:
        return ErrorSharingViolation;
    case ENOSPC:
#ifdef EDQUOT // no quotas in the C library of Windows
    case EDQUOT:
#endif
    case EFBIG: // a file size limit: the disk is as good as full for this file
        return ErrorDiskFull;
    case EEXIST:
        return ErrorFileExists;
    case EXDEV:
        return ErrorNotSameDevice;
    case EMFILE:
    case ENFILE:
        return 4; // ERROR_TOO_MANY_OPEN_FILES
    case ENAMETOOLONG:
        return 206; // ERROR_FILENAME_EXCED_RANGE
    case ENOMEM:
        return 8; // ERROR_NOT_ENOUGH_MEMORY
    case EINVAL:
        return 87; // ERROR_INVALID_PARAMETER
    case EIO:
        return ErrorIoDevice;
    default:
        return 31; // ERROR_GEN_FAILURE
    }
}

} // namespace skinwell
