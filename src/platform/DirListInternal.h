#pragma once
// What DirList.cpp shares with the file of each system (DirListUnix.cpp, DirListWin.cpp).
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/DirList.h"

namespace skinwell::detail {

// Lists "folder\pattern" as ListDirectory (fail false) or ListDirectoryOrFail (fail true) do.
std::vector<DirEntry> List(std::string_view pathWithPattern, bool fail);
// The entries of a native folder whose names match the pattern, in the order of the system's
// listing (Linux: ascending without regard to case, as NTFS gives them).
std::vector<DirEntry> ListMatching(const std::filesystem::path &folder, std::string_view pattern, bool fail);

} // namespace skinwell::detail
