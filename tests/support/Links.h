#pragma once
// Test support: links made as each system makes them.
#include <filesystem>

namespace skinwell::test {

// A link to a folder: a symbolic link on Linux, a junction on Windows (which needs no privilege,
// where a symbolic link does). False when the system makes none (Wine makes no junctions).
bool MakeFolderLink(const std::filesystem::path &link, const std::filesystem::path &target);

} // namespace skinwell::test
