#pragma once
// The file operations the program needs, on program paths (resolved by ResolvePath).
// Read-only is the absence of the owner's write bit, checked here so that it holds for root too.
#include <cstdint>
#include <string>
#include <string_view>

namespace skinwell {

bool FileExists(std::string_view path);      // false for folders and for a name ending in "\"
bool DirectoryExists(std::string_view path);
bool IsReadOnly(std::string_view path);

// Creates the last level only; false when it exists already or cannot be created.
bool CreateDirectoryLevel(std::string_view path);
// Streams the file; false when the target exists, the source is a folder, or anything fails.
// A partly written target is removed.
bool CopyFileNoOverwrite(std::string_view from, std::string_view to);
// Fails on a folder and on a read-only file (as on Windows); a symbolic link is deleted as a file.
bool DeleteFileAt(std::string_view path);
// Removes an empty folder; false when it is not empty or does not exist.
bool RemoveEmptyDirectory(std::string_view path);
// Windows' "archive alone": clears read-only (the owner's write bit is set again).
bool ResetAttributes(std::string_view path);
// Sets or clears read-only (the owner's write bit).
bool SetReadOnly(std::string_view path, bool readOnly);
std::int64_t FileSize(std::string_view path); // -1 when it is no file

// Reading and writing whole files; failures throw FileError.
std::string ReadFileBytes(std::string_view path);
// Writes beside the file and renames over it, keeping the old file's permissions; a read-only
// target fails with "File access denied" before anything is written; a failed write leaves the
// old file as it was and removes the new one.
void WriteFileReplacing(std::string_view path, std::string_view bytes);

// A file created (or emptied) for writing raw bytes, closed by its destructor.
// Failures throw FileError.
class OutputFile {
public:
    explicit OutputFile(std::string_view path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    void Write(const void *data, std::size_t size);
    std::int64_t Size() const { return size_; }
    void Close();

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

} // namespace skinwell
