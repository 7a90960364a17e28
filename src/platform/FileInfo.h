#pragma once
// What is at a native path (a path ResolvePath gave), for the modules above this layer that look
// before they act: the kind of entry, read-only and size.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace skinwell {

// A link is a symbolic link on Linux, a symbolic link or a junction on Windows (other reparse
// points, such as a cloud file's placeholder, are what they stand for). Other: a pipe, a device, a
// socket.
enum class FileKind { None, File, Folder, Link, Other };

struct FileInfo {
    FileKind kind = FileKind::None; // None: nothing there (or it cannot be looked at)
    bool readOnly = false;          // a file's: Windows' attribute, on Linux no write bit of the owner
    std::int64_t size = 0;          // a file's; 0 for anything else
    bool Exists() const { return kind != FileKind::None; }
};

// What the name itself is: a link is a link, never followed.
FileInfo LinkInfo(const std::filesystem::path &native);
// What the path leads to, through links.
FileInfo PathInfo(const std::filesystem::path &native);

// The bytes the user may still write on the file system that holds a folder; nullopt when that
// cannot be told.
std::optional<std::uint64_t> FreeSpaceAt(const std::filesystem::path &nativeFolder);

// When the file (through links) was last written, as finely as the file system keeps it (the
// standard library's last_write_time gives whole seconds on Windows, too coarse to tell a file
// from another written in the same second); nullopt when it cannot be told.
std::optional<std::filesystem::file_time_type> ModifiedTime(const std::filesystem::path &native);

// An item the user named (dropped, on the command line), opened without blocking (a pipe in its
// place cannot hang the program) and held open, so that its kind is that of what was opened and
// what is read later is that very file, whatever happens to its name meanwhile.
class OpenedItem {
public:
    explicit OpenedItem(const std::filesystem::path &native);
    ~OpenedItem();
    OpenedItem(const OpenedItem &) = delete;
    OpenedItem &operator=(const OpenedItem &) = delete;

    // 0, or the Windows code of why it could not be opened.
    int Error() const { return error_; }
    FileKind Kind() const { return kind_; }
    // A native path that reads the opened file itself, for a reader that takes a path: on Linux
    // the descriptor's own name, on Windows the file's final name (links resolved), which no one
    // can change, write or delete while the item is held.
    const std::filesystem::path &ReadPath() const { return readPath_; }
    // Lets go of the item.
    void Close();

private:
    std::intptr_t handle_ = -1;
    int error_ = 0;
    FileKind kind_ = FileKind::None;
    std::filesystem::path readPath_;
};

} // namespace skinwell
