/*
 * Supplies the naming, syncing and error text that saving a file relies on, and the short forms of
 * two writers. A save writes a new file under a name from TempNameBeside and then puts it in the
 * target's place. IsTempNameOf recognizes such names afterwards, so the two functions must agree
 * on their form.
 */
#include "platform/FileOps.h"

#include "platform/FileOpsInternal.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace fs = std::filesystem;

namespace skinwell {

namespace detail {

bool EndsWithSeparator(std::string_view path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

// The name of a save's new file beside the file it replaces; RemoveSaveLeftovers knows it too.
constexpr std::size_t kTempDigits = 12;

// Keeps the folder part and changes only the last component: "docs\a.txt" may become
// "docs\.a.txt.0123456789ab~".
std::string TempNameBeside(std::string_view path, const char *separators)
{
    // One generator per thread: the window's work runs on a thread of its own.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t cut = path.find_last_of(separators);
    const std::size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
    char suffix[24];
    // The mask leaves 48 bits, which is at most 12 hex digits, and %012 pads smaller values to the
    // kTempDigits that IsTempNameOf expects.
    std::snprintf(suffix, sizeof suffix, ".%012llx~", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    std::string name(path.substr(0, nameStart));
    name += '.';
    name += path.substr(nameStart);
    name += suffix;
    return name;
}

bool SyncEach(const std::vector<fs::path> &files, const std::vector<fs::path> &folders)
{
    for (const fs::path &file : files) {
        if (!SyncFile(file))
            return false;
    }
    for (const fs::path &folder : folders) {
        if (!SyncFolder(folder))
            return false;
    }
    return true;
}

bool IsTempNameOf(std::string_view entry, std::string_view fileName)
{
    // The 3 stands for two dots and the tilde: for "a.txt" the length must be 5 + 12 + 3 = 20.
    // Testing it first also keeps front, back and the index below within the entry.
    if (entry.size() != fileName.size() + kTempDigits + 3 || entry.front() != '.' || entry.back() != '~' ||
        entry.substr(1, fileName.size()) != fileName || entry[fileName.size() + 1] != '.')
        return false;
    const std::string_view digits = entry.substr(fileName.size() + 2, kTempDigits);
    // Lower case only, as %llx writes the digits.
    return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string LimitText(std::int64_t limit)
{
    // Only whole megabytes are shortened, so nothing is rounded: 5242880 gives "5 MB", 1500000
    // gives "1500000 bytes".
    if (limit >= (std::int64_t{1} << 20) && limit % (std::int64_t{1} << 20) == 0)
        return std::to_string(limit >> 20) + " MB";
    return std::to_string(limit) + " bytes";
}

void ThrowUnreadable(const fs::path &native, int code, const std::string &why)
{
    std::error_code ec;
    fs::path full = fs::absolute(native, ec);
    if (ec)
        full = native;
    throw UnreadableFileError(code, "\"" + NativeToProgram(full.lexically_normal()) +
                                        "\" is not a file Skinwell can read: " + why + ".");
}

} // namespace detail

std::string NameBeside(std::string_view path) { return detail::TempNameBeside(path, "\\/"); }

void WriteFileReplacing(std::string_view path, std::string_view bytes)
{
    // The write finishes before the replacing starts, so a write that throws never reaches
    // ReplaceWithWritten.
    ReplaceWithWritten(WriteFileBeside(path, bytes), path);
}

void WriteNewFileSynced(const fs::path &native, std::string_view bytes)
{
    // The explicit vector selects the overload for several pieces; passing bytes alone would call
    // this function again.
    WriteNewFileSynced(native, std::vector<std::string_view>{bytes});
}

} // namespace skinwell
