#include "platform/WinPath.h"

#include "platform/Cp1252.h"
#include "platform/FolderIndex.h"
#include "platform/WinePrefixes.h"

#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace skinwell {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Exists(const std::string &native)
{
    struct stat st;
    return ::lstat(native.c_str(), &st) == 0;
}

bool IsAscii(std::string_view s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 0x20);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 0x20);
        if (x != y)
            return false;
    }
    return true;
}

// The entry of folder `dir` whose name equals `programName` without regard to case; empty when
// none does. Names with no Windows-1252 form take no part, as the program cannot name them.
// This runs for every name that is not on disk as written (each file a copy creates, say), so
// the common all-ASCII case compares in place, without converting each entry.
std::string FindNoCase(const std::string &dir, std::string_view programName)
{
    DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    // An ASCII name folds to ASCII only, so only an ASCII entry of the same length can match it.
    const bool ascii = IsAscii(programName);
    std::string best;
    while (dirent *e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == "..")
            continue;
        if (ascii) {
            if (!AsciiEqualNoCase(entry, programName))
                continue;
        } else {
            if (entry.size() < programName.size())
                continue; // UTF-8 is never shorter than the Windows-1252 form
            std::string entryProgram = Utf8ToCp1252(entry);
            if (!NamesEqualNoCase(entryProgram, programName) || Cp1252ToUtf8(entryProgram) != entry)
                continue;
        }
        // Several entries may differ only in case on Linux; take the same one every time.
        if (best.empty() || entry < best)
            best = entry;
    }
    ::closedir(d);
    return best;
}

bool HasDrive(std::string_view winPath) { return winPath.size() >= 2 && IsAsciiLetter(winPath[0]) && winPath[1] == ':'; }

// Where a program path starts: "" (the working folder), "/" or a drive of the prefix.
std::string RootOf(std::string_view winPath, bool drive)
{
    if (drive) {
        char letter = static_cast<char>(winPath[0] | 0x20);
        return (DrivePrefix() / "dosdevices" / std::string{letter, ':'}).string();
    }
    return !winPath.empty() && IsSeparator(winPath[0]) ? "/" : "";
}

// Resolving a path component by component below its root.
struct Walk {
    ResolvedFolder resolved;
    bool allFound = true; // every level was there (or made by the operation under way)

    explicit Walk(std::string root)
    {
        resolved.relative = root.empty();
        resolved.native = std::move(root);
    }
    explicit Walk(const ResolvedFolder &folder) : resolved(folder) {}

    void Push(std::string_view name)
    {
        std::string &native = resolved.native;
        resolved.levels.push_back(native.size());
        if (!native.empty() && native.back() != '/')
            native += '/';
        native += name;
    }

    // The components of text from pos on.
    void Components(std::string_view text, std::size_t pos, FolderIndex *index)
    {
        while (pos < text.size()) {
            while (pos < text.size() && IsSeparator(text[pos]))
                ++pos;
            std::size_t end = pos;
            while (end < text.size() && !IsSeparator(text[end]))
                ++end;
            std::string_view component = text.substr(pos, end - pos);
            pos = end;
            if (component.empty() || component == ".")
                continue;
            if (component == "..") {
                // Win32 takes ".." by the text of the path, as here; above the root it stays there.
                if (resolved.levels.size() > resolved.dotDots) {
                    resolved.native.resize(resolved.levels.back());
                    resolved.levels.pop_back();
                } else if (resolved.relative) {
                    Push("..");
                    ++resolved.dotDots;
                }
                continue;
            }
            // Win32 drops trailing dots and blanks of every component.
            while (!component.empty() && (component.back() == '.' || component.back() == ' '))
                component.remove_suffix(1);
            if (component.empty())
                continue;
            Push(Match(component, index));
        }
    }

    // The native name of one component in the folder resolved so far.
    std::string Match(std::string_view component, FolderIndex *index)
    {
        const std::string &dir = resolved.native;
        std::string name = Cp1252ToUtf8(component);
        if (index) {
            bool found = false;
            name = index->Match(dir, component, std::move(name), found);
            allFound = allFound && found;
            return name;
        }
        std::string candidate = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
        if (!Exists(candidate)) {
            std::string other = FindNoCase(dir, component);
            if (!other.empty())
                name = std::move(other);
        }
        return name;
    }
};

} // namespace

fs::path WinePrefix()
{
    if (const char *prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return fs::path(prefix);
    const fs::path home = HomeFolder();
    return home.empty() ? fs::path(".wine") : home / ".wine";
}

namespace {
// Program-wide, as the simulator choice it follows is: set by the start's detection and by the
// user's choice of simulator, read by every path with a drive letter, also by the thread that
// does a handler's long work.
std::mutex drivePrefixMutex;
fs::path drivePrefix;
} // namespace

fs::path SetDrivePrefix(const fs::path &prefix)
{
    const std::lock_guard<std::mutex> lock(drivePrefixMutex);
    return std::exchange(drivePrefix, prefix);
}

fs::path DrivePrefix()
{
    {
        const std::lock_guard<std::mutex> lock(drivePrefixMutex);
        if (!drivePrefix.empty())
            return drivePrefix;
    }
    return WinePrefix();
}

fs::path ResolvePath(std::string_view winPath)
{
    const bool drive = HasDrive(winPath);
    std::size_t pos = drive ? 2 : 0;

    // Within an operation, the folder part of the path is resolved once for all its files.
    FolderIndex *index = FolderIndex::Active();
    const std::size_t folderEnd = winPath.find_last_of("\\/");
    const bool byFolder = index && folderEnd != std::string_view::npos && folderEnd >= pos;
    const std::string_view folder = byFolder ? winPath.substr(0, folderEnd) : std::string_view();
    const ResolvedFolder *known = byFolder ? index->Known(folder) : nullptr;

    Walk walk = known ? Walk(*known) : Walk(RootOf(winPath, drive));
    if (byFolder) {
        if (!known) {
            walk.Components(folder, pos, index);
            if (walk.allFound)
                index->Remember(folder, walk.resolved);
        }
        pos = folderEnd;
    }
    walk.Components(winPath, pos, index);
    if (walk.resolved.native.empty())
        return fs::path(".");
    return fs::path(std::move(walk.resolved.native));
}

std::string NativeToProgram(const fs::path &native) { return Utf8ToCp1252(native.string()); }

std::string NativeBytes(const fs::path &native) { return native.string(); }

fs::path NativeFromBytes(std::string_view bytes) { return fs::path(std::string(bytes)); }

} // namespace skinwell
