#pragma once
// What FileOps.cpp shares with the file of each system (FileOpsUnix.cpp, FileOpsWin.cpp).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace skinwell::detail {

// A copy goes in pieces of this size.
constexpr std::size_t kCopyChunk = 256 * 1024;
// Up to this many new files, each is synced on its own; more are synced by one sync of their
// file system where the system has one, which also writes whatever else is waiting there but
// costs one wait in all.
constexpr std::size_t kSyncEachFileLimit = 16;

bool EndsWithSeparator(std::string_view path);

// Syncs each file, then each folder; false at the first that fails.
bool SyncEach(const std::vector<std::filesystem::path> &files, const std::vector<std::filesystem::path> &folders);

// A new name beside a path whose last separator is the last of `separators`: "." + the file's
// name + "." + 12 lower-case hex digits + "~".
std::string TempNameBeside(std::string_view path, const char *separators);
// Whether a folder's entry is such a name beside the file `fileName`.
bool IsTempNameOf(std::string_view entry, std::string_view fileName);

// "4 MB", or "1000 bytes" for a limit that is no whole number of megabytes.
std::string LimitText(std::int64_t limit);
// Throws UnreadableFileError for the file: "\"<path>\" is not a file Skinwell can read: <why>."
[[noreturn]] void ThrowUnreadable(const std::filesystem::path &native, int code, const std::string &why);

} // namespace skinwell::detail
