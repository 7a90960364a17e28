#pragma once
// Windows paths as the program builds them ("downloads\Pkg\installerinfo.txt",
// "C:\Program Files\FS9\Aircraft\ZVR_Jet\aircraft.cfg") turned into the system's native paths:
// on Linux into paths of a Wine prefix, on Windows into the UTF-16 paths they are.
// Every file operation goes through ResolvePath; nothing else folds case or knows about Wine.
#include <filesystem>
#include <string>
#include <string_view>

namespace skinwell {

// Linux only (not built for Windows, where a drive letter is the system's own):
// The Wine prefix: $WINEPREFIX, else ~/.wine.
std::filesystem::path WinePrefix();

// The prefix whose dosdevices/ the drive letters of paths name: the one where the chosen
// simulator was found. Until it is set, or when it is set empty, WinePrefix(). Setting it gives
// the setting it replaces.
std::filesystem::path SetDrivePrefix(const std::filesystem::path &prefix);
std::filesystem::path DrivePrefix();

// Resolves a program path (bytes in the ANSI code page: Windows-1252 on Linux). On Windows the
// path is the system's own: its bytes converted from the code page (GetACP) to UTF-16, "/" made
// "\", doubled separators collapsed, "." and ".." taken by the text and trailing dots and blanks
// of a component dropped as Win32 does; a drive, a share ("\\server\share") or a leading "\" as
// Windows has them; a relative path stays relative to the working folder. Case is the file
// system's to fold. The file calls take the result in its "\\?\" form, so that paths longer
// than MAX_PATH work. On Linux:
// - "\" and "/" both separate; doubled separators collapse;
// - trailing dots and blanks of a component are dropped (as Win32 does), "." and ".." keep their meaning;
// - "X:" names drive X of the drive prefix (<DrivePrefix()>/dosdevices/x:);
// - a leading "/" or "\" (without a drive) is a native absolute path; anything else is relative
//   to the working folder;
// - each component is matched exactly first, then without regard to case among its folder's
//   entries; a component that matches nothing stays as written (so creating works).
// While an operation's FolderIndex lives, a folder path is resolved once and a folder is listed
// at most once for the operation.
std::filesystem::path ResolvePath(std::string_view winPath);

// The native path's components back in program form (UTF-8 names to Windows-1252; on Windows
// UTF-16 to the ANSI code page, '?' for a character without a form there, the "\\?\" prefix
// left out).
std::string NativeToProgram(const std::filesystem::path &native);

// A native path as bytes and back without loss, for a record the program keeps of native paths
// (a change's journal) and for a C library that takes a path as bytes: on Linux the path's own
// bytes, on Windows its UTF-8 form (which libzip takes).
std::string NativeBytes(const std::filesystem::path &native);
std::filesystem::path NativeFromBytes(std::string_view bytes);

// The working folder as the program records it at start (AppDir).
std::string CurrentDirectory();

// A program path as a whole path, for the user to read: one relative to the working folder
// ("downloads\Pkg\installerinfo.txt") with the working folder in front, others as they are.
std::string FullProgramPath(std::string_view path);

// Case-insensitive comparison of program names (Windows-1252), as NTFS compares names. The
// program's own comparisons (the lists' order) use it on both systems.
int CompareNamesNoCase(std::string_view a, std::string_view b);
bool NamesEqualNoCase(std::string_view a, std::string_view b);
// The name with every letter in one case, so that names equal without regard to case (as
// NamesEqualNoCase has it) have the same key and no others do.
std::string NameKey(std::string_view name);

} // namespace skinwell
