#pragma once
// A failed file operation, carrying the Windows error code and the text the program shows.
#include <stdexcept>
#include <string>
#include <system_error>
#include <string_view>

namespace skinwell {

enum WinError : int {
    ErrorFileNotFound = 2,   // "File not found"
    ErrorPathNotFound = 3,   // "Invalid filename": a folder of the path is missing
    ErrorAccessDenied = 5,   // "File access denied": no rights, read-only, a folder opened as a file
    ErrorNotSameDevice = 17, // a rename to another file system
    ErrorSharingViolation = 32,
    ErrorFileExists = 80,
    ErrorDiskFull = 112,
    ErrorFileTooLarge = 223,
    ErrorIoDevice = 1117,
};

// "File not found", "Invalid filename", "File access denied", otherwise "I/O error %d".
std::string FileErrorText(int code);

class FileError : public std::runtime_error {
public:
    explicit FileError(int code);
    FileError(int code, const std::string &text);
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// Whether the failure's text is the platform's alone (FileErrorText of its code), naming no file.
bool IsPlainFileError(const FileError &error);

// The failure of an operation on the file at a program path, naming that file in front of the
// platform's text: "\"<full program path>\": File access denied" (FullProgramPath). A failure
// with a text of its own (it names its file already, or says more) is given back as it is.
FileError FileErrorNaming(const FileError &error, std::string_view path);

// Runs op; a file error it throws comes out as FileErrorNaming gives it for the file at path.
template <typename Op> decltype(auto) NamingFile(std::string_view path, Op &&op)
{
    try {
        return op();
    } catch (const FileError &e) {
        if (!IsPlainFileError(e))
            throw;
        throw FileErrorNaming(e, path);
    }
}

// The Windows code for an errno of a failed open, read or write.
// ENOENT with the parent folder missing is ErrorPathNotFound.
int WinErrorFromErrno(int err, bool parentMissing = false);

// The Windows code of the last failed call of this layer on the current thread (errno on Linux,
// GetLastError on Windows), for a function here that gives false on failure.
int LastFileError();
// The Windows code of a failure that std::filesystem reported.
int WinErrorFromErrorCode(const std::error_code &ec);
// Makes an errno value the last failure of the current thread, as a failed call would (the fault
// seam of FileFault.h).
void SetLastFileErrorFromErrno(int err);

} // namespace skinwell
