#pragma once
// Test support: links made as each system makes them.
#include <filesystem>

namespace skinwell::test {

// A link to a folder: a symbolic link on Linux, a junction on Windows (which needs no privilege,
// where a symbolic link does). False when the system makes none (Wine makes no junctions).
bool MakeFolderLink(const std::filesystem::path &link, const std::filesystem::path &target);

// Whether this system makes symbolic links for the test: always on Linux; on Windows only with
// developer mode or the privilege, and never under Wine (8.0 says it made one and makes none).
bool SymlinksWork();
// A symbolic link at `link` to `target` (a file, a folder or nothing), as fs::create_symlink and
// fs::create_directory_symlink make it, which MinGW's library does not on Windows. Throws
// std::filesystem::filesystem_error when it cannot be made.
void MakeSymlink(const std::filesystem::path &target, const std::filesystem::path &link);
void MakeDirectorySymlink(const std::filesystem::path &target, const std::filesystem::path &link);

} // namespace skinwell::test

// Ends a GoogleTest test as skipped where the system makes no symbolic links.
#define SKINWELL_SKIP_WITHOUT_SYMLINKS()                                                     \
    if (!::skinwell::test::SymlinksWork())                                                   \
    GTEST_SKIP() << "this system makes no symbolic links (Wine; Windows without the privilege)"

namespace skinwell::test {

} // namespace skinwell::test
