#pragma once
// FindFirstFile-style listing: a program path whose last component is a DOS wildcard pattern.
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

struct DirEntry {
    std::string name;     // Windows-1252; a name with no Windows-1252 form has '?' in its place
    bool isDirectory = false;
    bool isSymlink = false; // a symbolic link (Windows: or a junction) is listed as a file and never followed
};

// DOS wildcard matching without regard to case: "*" and "*.*" match every name, a pattern
// ending in "." matches names without a dot ("*." , "ZVR_*."), "?" matches one character.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Lists "folder\pattern" (e.g. "downloads\*.", "temp\*", "X:\Aircraft\ZVR_*."): every kind of entry
// (folders, files, dot-files), in ascending order without regard to case, as NTFS gives them.
// On Windows the system matches the pattern (FindFirstFileExW) and the order is the file
// system's own. "." and ".." are never returned; a missing folder lists nothing.
std::vector<DirEntry> ListDirectory(std::string_view pathWithPattern);

// The same listing for a folder whose files the caller must have: a folder that cannot be opened
// or read (missing, no rights, an I/O error) throws FileError with the platform's text instead of
// listing nothing. A folder without matching entries lists nothing.
std::vector<DirEntry> ListDirectoryOrFail(std::string_view pathWithPattern);

} // namespace skinwell
