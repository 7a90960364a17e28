#include "packages/BringIn.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "catalogue/DeleteTree.h"
#include "catalogue/Unzip.h"
#include "platform/FileError.h"
#include "platform/FileInfo.h"
#include "platform/FileOps.h"
#include "platform/WinPath.h"

namespace fs = std::filesystem;

namespace skinwell {

const char *const BringInStagingName = ".bringin";

namespace {

const fs::path Downloads = "downloads";
// How deep below a dropped item packages are looked for: a zip's own folder, a wrapper folder
// around the packages, and one more level.
constexpr int PackageSearchDepth = 3;

std::string Quoted(const fs::path &item) { return "\"" + NativeToProgram(item.filename()) + "\""; }

std::string ReasonOf(const std::error_code &ec) { return FileErrorText(WinErrorFromErrorCode(ec)); }

// The staging folder, emptied and removed however the bring-in ends.
class Staging {
public:
    Staging()
    {
        // What a bring-in that was killed left behind. Only one Skinwell works in a folder.
        Remove();
        std::error_code ec;
        if (!fs::create_directory(BringInStagingName, ec)) {
            const int code = ec ? WinErrorFromErrorCode(ec) : ErrorFileExists;
            throw FileError(code, "Cannot make the folder " + std::string(BringInStagingName) +
                                      " in the working folder: " + FileErrorText(code));
        }
    }
    ~Staging() { Remove(); }
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

private:
    static void Remove()
    {
        const FileKind kind = LinkInfo(BringInStagingName).kind;
        if (kind == FileKind::Folder)
            DeleteDirectoryTree(BringInStagingName, true, false, true);
        else if (kind != FileKind::None)
            RemoveCreated(BringInStagingName);
    }
};

bool IsDescriptorName(const std::string &name)
{
    static const std::string wanted = "installerinfo.txt";
    return name.size() == wanted.size() &&
           std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// The folder's entries of one kind, by name without regard to case (as the lists show them).
std::vector<fs::path> Entries(const fs::path &folder, bool folders)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A link (on Windows a junction too) is neither: nothing outside is reached through it.
        const FileKind kind = LinkInfo(it->path()).kind;
        if (kind == (folders ? FileKind::Folder : FileKind::File))
            found.push_back(it->path());
    }
    if (ec)
        throw FileError(WinErrorFromErrorCode(ec),
                        "Cannot read the folder " + Quoted(folder) + ": " + ReasonOf(ec));
    std::sort(found.begin(), found.end(), [](const fs::path &a, const fs::path &b) {
        return CompareNamesNoCase(NativeToProgram(a.filename()), NativeToProgram(b.filename())) < 0;
    });
    return found;
}

struct Candidate {
    fs::path folder;
    fs::path name; // the native name it came with
};

void FindPackages(const fs::path &folder, const fs::path &name, int depth, std::vector<Candidate> &found)
{
    for (const fs::path &file : Entries(folder, false)) {
        if (IsDescriptorName(file.filename().string())) {
            found.push_back({folder, name});
            return; // a package's own folders are its textures, not packages
        }
    }
    if (depth >= PackageSearchDepth)
        return;
    for (const fs::path &sub : Entries(folder, true))
        FindPackages(sub, sub.filename(), depth + 1, found);
}

// Copies a folder's folders and regular files; links and special files are left out, as the
// unpacker leaves out links, so nothing outside the folder is read through them.
void CopyFolder(const fs::path &from, const fs::path &to, const fs::path &item)
{
    auto fail = [&](const fs::path &what, const std::error_code &ec) {
        throw FileError(WinErrorFromErrorCode(ec),
                        "Cannot copy " + Quoted(item) + " (" + NativeToProgram(what) + "): " + ReasonOf(ec));
    };
    std::error_code ec;
    fs::create_directory(to, ec);
    if (ec)
        fail(to, ec);
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const FileKind kind = LinkInfo(it->path()).kind;
        if (kind == FileKind::None)
            fail(it->path(), std::error_code(ENOENT, std::generic_category()));
        const fs::path target = to / it->path().filename();
        if (kind == FileKind::Folder) {
            // A package folder that holds the working folder would be copied into itself.
            if (fs::equivalent(it->path(), BringInStagingName, ec))
                continue;
            CopyFolder(it->path(), target, item);
        }
        else if (kind == FileKind::File && !fs::copy_file(it->path(), target, ec))
            fail(it->path(), ec);
    }
    if (ec)
        fail(from, ec);
}

// What arrived of one item in its own folder of the staging folder, and the packages in it.
std::vector<Candidate> Stage(const fs::path &item, const fs::path &slot, const std::string &slotProgram)
{
    // A FIFO in the item's place cannot block; the kind is read from what was opened.
    OpenedItem opened(item);
    if (opened.Error() != 0)
        throw FileError(opened.Error(), "Cannot open " + Quoted(item) + ": " + FileErrorText(opened.Error()));
    if (opened.Kind() != FileKind::Folder && opened.Kind() != FileKind::File)
        throw std::runtime_error(Quoted(item) + " is neither a zip archive nor a folder");
    std::vector<Candidate> found;
    fs::path name = item.filename();
    if (opened.Kind() == FileKind::Folder) {
        opened.Close();
        if (name.empty() || name == "." || name == "..")
            name = fs::weakly_canonical(item).filename();
        // The packages are looked for in the folder itself and only they are copied, each into
        // a folder of its own (two may have one name in different places).
        FindPackages(item, name, 0, found);
        for (std::size_t k = 0; k < found.size(); ++k) {
            const fs::path copy = slot / std::to_string(k) / found[k].name;
            std::error_code ec;
            fs::create_directories(copy.parent_path(), ec);
            if (ec)
                throw FileError(WinErrorFromErrorCode(ec), "Cannot copy " + Quoted(item) + ": " + ReasonOf(ec));
            CopyFolder(found[k].folder, copy, item);
            found[k].folder = copy;
        }
    } else {
        // The unpacker reads the very file that was opened, whatever became of its path.
        std::error_code ec;
        fs::create_directory(slot, ec);
        const UnzipResult unpacked = ec ? UnzipResult{} : ExtractArchiveFile(opened.ReadPath(), slotProgram);
        opened.Close();
        if (ec)
            throw FileError(WinErrorFromErrorCode(ec), "Cannot unpack " + Quoted(item) + ": " + ReasonOf(ec));
        if (unpacked.error != 0)
            throw FileError(unpacked.error, Quoted(item) + " could not be unpacked: " + FileErrorText(unpacked.error));
        if (!unpacked.readable)
            throw std::runtime_error(Quoted(item) + " is not a readable zip archive");
        fs::path stem = name.stem();
        FindPackages(slot, stem.empty() ? name : stem, 0, found);
    }
    if (found.empty())
        throw std::runtime_error(Quoted(item) + " holds no livery package");
    return found;
}

// A package's name in downloads: the list takes names without a dot.
fs::path DownloadsName(const fs::path &name)
{
    // In the system's own form (UTF-16 on Windows), so that no other character changes.
    fs::path::string_type text = name.native();
    std::replace(text.begin(), text.end(), fs::path::value_type('.'), fs::path::value_type('_'));
    return fs::path(std::move(text));
}

// Moves a package into downloads without replacing anything there: 0, or the Windows code of
// the failure (ErrorFileExists when the name is taken).
int MoveIntoDownloads(const fs::path &from, const fs::path &to)
{
    const int moved = MoveWithoutReplacing(from, to);
    if (moved != ErrorNotSameDevice)
        return moved;
    // downloads on another disk (a link to it): copied, and the copy taken back on failure.
    try {
        if (LinkInfo(to).Exists())
            return ErrorFileExists;
        CopyFolder(from, to, from);
        return 0;
    } catch (const FileError &) {
        DeleteDirectoryTree(NativeToProgram(to), true, false, true);
        return ErrorIoDevice;
    }
}

} // namespace

std::vector<BroughtInPackage> BringIntoDownloads(const std::vector<fs::path> &items)
{
    std::vector<BroughtInPackage> brought;
    if (items.empty())
        return brought;
    // Every item is read before the working folder's staging folder is made, so each is made
    // absolute against the folder it was named in.
    std::vector<fs::path> absolute;
    for (const fs::path &item : items)
        absolute.push_back(fs::absolute(item));

    Staging staging;
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < absolute.size(); ++i) {
        const std::string slot = std::to_string(i);
        for (Candidate &candidate :
             Stage(absolute[i], fs::path(BringInStagingName) / slot, std::string(BringInStagingName) + "\\" + slot))
            candidates.push_back(std::move(candidate));
    }

    std::error_code ec;
    if (!fs::is_directory(Downloads, ec))
        fs::create_directory(Downloads, ec);
    // The names taken: everything in downloads (a file too) and the packages of this bring-in,
    // without regard to case, as the program finds its files.
    std::unordered_set<std::string> taken;
    for (fs::directory_iterator it(Downloads, ec), end; !ec && it != end; it.increment(ec))
        taken.insert(NameKey(NativeToProgram(it->path().filename())));
    if (ec)
        throw FileError(WinErrorFromErrorCode(ec), "Cannot read the folder downloads: " + ReasonOf(ec));
    std::vector<fs::path> names;
    for (const Candidate &candidate : candidates) {
        const fs::path name = DownloadsName(candidate.name);
        if (!taken.insert(NameKey(NativeToProgram(name))).second)
            throw std::runtime_error("A package named \"" + NativeToProgram(name) + "\" is already in downloads");
        names.push_back(name);
    }

    // All or nothing: a move that fails takes back the ones before it.
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const fs::path to = Downloads / names[i];
        const int failed = MoveIntoDownloads(candidates[i].folder, to);
        if (failed == 0) {
            moved.emplace_back(candidates[i].folder, to);
            continue;
        }
        for (auto back = moved.rbegin(); back != moved.rend(); ++back) {
            if (MoveWithoutReplacing(back->second, back->first) != 0)
                DeleteDirectoryTree(NativeToProgram(back->second), true, false, true);
        }
        if (failed == ErrorFileExists)
            throw std::runtime_error("A package named \"" + NativeToProgram(names[i]) + "\" is already in downloads");
        throw FileError(failed, "Cannot move the package \"" + NativeToProgram(names[i]) +
                                    "\" into downloads: " + FileErrorText(failed));
    }
    for (std::size_t i = 0; i < candidates.size(); ++i)
        brought.push_back({NativeToProgram(names[i]), NativeToProgram(candidates[i].name)});
    return brought;
}

std::string BroughtInText(const std::vector<BroughtInPackage> &packages)
{
    // The packages that kept their names, then, under a line that says why, the renamed ones.
    std::string text = "Brought into downloads:";
    std::string renamed;
    for (const BroughtInPackage &package : packages) {
        if (package.name == package.originalName)
            text += "\n" + package.name;
        else
            renamed += "\n" + package.name + " (was " + package.originalName + ")";
    }
    if (!renamed.empty())
        text += "\nDots in package names were made \"_\":" + renamed;
    return text;
}

} // namespace skinwell
