/*
 * Turns a folder into a disk of limited size for the calling process. The folder's content is read
 * into memory first, then a tmpfs is mounted over it and the content written back; where mounting
 * fails or is declined, a file size limit is set instead. Neither is undone here, so
 * RunOnSmallDisk does it all in a child process.
 */
#include "support/SmallDisk.h"

#include <cstdlib>
#include <map>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::test {

namespace {

struct SavedEntry {
    fs::path relative;
    bool folder = false;
    std::string bytes;
    fs::perms perms = fs::perms::none;
};

// A folder comes before what it holds in the result, an order Restore relies on.
std::vector<SavedEntry> Save(const fs::path &folder)
{
    std::vector<SavedEntry> entries;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder)) {
        SavedEntry saved{fs::relative(entry.path(), folder), entry.is_directory(), {}, entry.status().permissions()};
        if (!saved.folder)
            saved.bytes = ReadFile(entry.path());
        entries.push_back(std::move(saved));
    }
    return entries;
}

// Permissions are set in reverse order, children before their parents, since a folder closed first
// could bar the way to its files. Throws when the content does not fit on the new disk.
void Restore(const fs::path &folder, const std::vector<SavedEntry> &entries)
{
    for (const SavedEntry &entry : entries) {
        const fs::path path = folder / entry.relative;
        if (entry.folder) {
            fs::create_directories(path);
        } else {
            fs::create_directories(path.parent_path());
            FILE *out = std::fopen(path.c_str(), "wb");
            // The close is checked too: buffered bytes may reach the disk only then, and a full
            // disk shows there.
            if (!out || std::fwrite(entry.bytes.data(), 1, entry.bytes.size(), out) != entry.bytes.size() ||
                std::fclose(out) != 0)
                throw std::runtime_error("the small disk cannot take " + path.string());
        }
    }
    // Read-only folders last, once their files are in.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        fs::permissions(folder / entry->relative, entry->perms);
}

bool MountTmpfs(const fs::path &folder, std::uint64_t bytes)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // Mounts made from here on stay in this process's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // tmpfs rounds the size up to whole pages: with pages of 4096 bytes, 5000 gives 8192.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

} // namespace

SmallDiskKind MakeSmallDisk(const fs::path &folder, std::uint64_t bytes)
{
    // Must come before the mount, which hides the folder's files from this process.
    const std::vector<SavedEntry> saved = Save(folder);
    // SKINWELL_SMALL_DISK=limit tries the way of machines that cannot mount.
    const char *way = std::getenv("SKINWELL_SMALL_DISK");
    if ((!way || std::string(way) != "limit") && MountTmpfs(folder, bytes)) {
        Restore(folder, saved);
        return SmallDiskKind::Tmpfs;
    }
    // The folder keeps its own files here, so nothing is restored. The limit holds for each file,
    // not for their sum.
    LimitFileSizes(bytes);
    return SmallDiskKind::FileSizeLimit;
}

ChildOutcome RunOnSmallDisk(const fs::path &folder, std::uint64_t bytes, const std::function<std::string()> &work)
{
    return RunInChild([&] {
        MakeSmallDisk(folder, bytes);
        return work();
    });
}

} // namespace skinwell::test
