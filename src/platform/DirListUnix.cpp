#include "platform/DirListInternal.h"

#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace skinwell::detail {

std::vector<DirEntry> ListMatching(const std::filesystem::path &folder, std::string_view pattern, bool fail)
{
    std::vector<DirEntry> entries;
    const std::string dir = folder.string();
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

} // namespace skinwell::detail
