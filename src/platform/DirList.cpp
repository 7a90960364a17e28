#include "platform/DirList.h"

#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace skinwell {

namespace {

bool SameLetter(char a, char b) { return a == b || NamesEqualNoCase({&a, 1}, {&b, 1}); }

// "*" any run of characters, "?" exactly one, everything else itself without regard to case.
bool GlobMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    // A final "." asks for names without an extension: "*." lists the names that hold no dot.
    if (!pattern.empty() && pattern.back() == '.') {
        if (name.find('.') != std::string_view::npos)
            return false;
        pattern.remove_suffix(1);
    }
    return GlobMatch(pattern, name);
}

namespace {

// Lists as ListDirectory does; a folder that cannot be opened or read lists nothing, or throws
// when `fail` is set.
std::vector<DirEntry> List(std::string_view pathWithPattern, bool fail)
{
    std::size_t cut = pathWithPattern.find_last_of("\\/");
    std::string_view folder;
    std::string_view pattern = pathWithPattern;
    if (cut != std::string_view::npos) {
        folder = pathWithPattern.substr(0, cut + 1); // keeps a leading "\" or "/" of a native root
        pattern = pathWithPattern.substr(cut + 1);
    } else if (pathWithPattern.size() >= 2 && pathWithPattern[1] == ':') {
        folder = pathWithPattern.substr(0, 2); // "C:*"
        pattern = pathWithPattern.substr(2);
    }
    std::vector<DirEntry> entries;
    if (pattern.empty())
        return entries;

    std::string dir = ResolvePath(folder.empty() ? std::string_view(".") : folder).string();
    // Only the listing that fails goes through the fault seam: the others pass a failure over.
    DIR *d = fail && FileCallFails("opendir") ? nullptr : ::opendir(dir.c_str());
    if (!d) {
        if (fail) // a missing folder is a missing folder of the path, as FindFirstFile has it
            throw FileError(WinErrorFromErrno(errno, true));
        return entries;
    }
    for (;;) {
        errno = 0;
        dirent *e = ::readdir(d);
        if (!e) {
            const int err = errno;
            ::closedir(d);
            if (fail && err != 0)
                throw FileError(WinErrorFromErrno(err));
            break;
        }
        std::string_view native(e->d_name);
        if (native == "." || native == "..")
            continue;
        std::string name = Utf8ToCp1252(native);
        if (!WildcardMatch(pattern, name))
            continue;
        DirEntry entry;
        entry.name = std::move(name);
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            std::string full = dir + "/" + std::string(native);
            if (::lstat(full.c_str(), &st) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        entry.isDirectory = type == DT_DIR;
        entry.isSymlink = type == DT_LNK;
        entries.push_back(std::move(entry));
    }
    // Linux gives entries in no fixed order; NTFS gives them ascending without regard to case,
    // and the program takes "the last entry listed" in places, so the order matters.
    std::sort(entries.begin(), entries.end(), [](const DirEntry &a, const DirEntry &b) {
        int c = CompareNamesNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

} // namespace

std::vector<DirEntry> ListDirectory(std::string_view pathWithPattern) { return List(pathWithPattern, false); }

std::vector<DirEntry> ListDirectoryOrFail(std::string_view pathWithPattern) { return List(pathWithPattern, true); }

} // namespace skinwell
