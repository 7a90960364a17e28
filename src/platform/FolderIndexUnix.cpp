#include "platform/FolderIndex.h"

#include "platform/Cp1252.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>

namespace skinwell {

namespace {

thread_local FolderIndex *active = nullptr;

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <typename Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

// One folder's entries by their NameKey. Linux lets names differ only in case, so a key may have
// several entries; they are kept in byte order, and the lowest is the one a name reaches.
struct Folder {
    bool listed = false;
    StringMap<std::vector<std::string>> names;

    void Add(const std::string &native)
    {
        std::string program;
        if (!ProgramForm(native, program))
            return;
        std::vector<std::string> &same = names[NameKey(program)];
        auto at = std::lower_bound(same.begin(), same.end(), native);
        if (at == same.end() || *at != native)
            same.insert(at, native);
    }

    void Remove(const std::string &native)
    {
        std::string program;
        if (!ProgramForm(native, program))
            return;
        auto key = names.find(NameKey(program));
        if (key == names.end())
            return;
        std::vector<std::string> &same = key->second;
        same.erase(std::remove(same.begin(), same.end(), native), same.end());
        if (same.empty())
            names.erase(key);
    }

    // The program form of an entry, false for a name with no Windows-1252 form: the program
    // cannot name it, so it takes no part in the matching.
    static bool ProgramForm(std::string_view native, std::string &program)
    {
        if (std::all_of(native.begin(), native.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            program = native;
            return true;
        }
        program = Utf8ToCp1252(native);
        return Cp1252ToUtf8(program) == native;
    }
};

std::string Join(const std::string &dir, const std::string &name)
{
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A native path as the folder it lies in and its name, the folder spelled as ResolvePath builds it.
void Split(const std::string &native, std::string &dir, std::string &name)
{
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos) {
        dir.clear();
        name = native;
        return;
    }
    dir = native.substr(0, slash == 0 ? 1 : slash);
    name = native.substr(slash + 1);
}

bool AtOrBelow(const std::string &path, const std::string &folder)
{
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/');
}

} // namespace

struct FolderIndex::State {
    StringMap<Folder> folders;       // by native path
    StringMap<ResolvedFolder> known; // by program folder path
};

FolderIndex::FolderIndex()
{
    if (!active) {
        state_ = std::make_unique<State>();
        active = this;
    }
}

FolderIndex::~FolderIndex()
{
    if (active == this)
        active = nullptr;
}

FolderIndex *FolderIndex::Active() { return active; }

std::string FolderIndex::Match(const std::string &dir, std::string_view programName, std::string nativeName,
                               bool &found)
{
    Folder &folder = state_->folders[dir];
    if (!folder.listed) {
        // The name as written is the common case, and costs one lstat and no listing.
        struct stat st;
        if (::lstat(Join(dir, nativeName).c_str(), &st) == 0) {
            found = true;
            return nativeName;
        }
        if (DIR *d = ::opendir(dir.empty() ? "." : dir.c_str())) {
            while (dirent *e = ::readdir(d)) {
                std::string_view entry(e->d_name);
                if (entry != "." && entry != "..")
                    folder.Add(std::string(entry));
            }
            ::closedir(d);
            folder.listed = true;
        }
    }
    auto same = folder.names.find(NameKey(programName));
    found = same != folder.names.end();
    if (!found)
        return nativeName;
    const std::vector<std::string> &names = same->second;
    if (std::find(names.begin(), names.end(), nativeName) != names.end())
        return nativeName;
    return names.front();
}

const ResolvedFolder *FolderIndex::Known(std::string_view programFolder) const
{
    auto it = state_->known.find(programFolder);
    return it == state_->known.end() ? nullptr : &it->second;
}

void FolderIndex::Remember(std::string_view programFolder, const ResolvedFolder &resolved)
{
    state_->known.emplace(std::string(programFolder), resolved);
}

void FolderIndex::NoteCreated(const std::string &native)
{
    if (!active)
        return;
    std::string dir, name;
    Split(native, dir, name);
    auto folder = active->state_->folders.find(dir);
    if (folder != active->state_->folders.end() && folder->second.listed)
        folder->second.Add(name);
}

void FolderIndex::NoteRemoved(const std::string &native)
{
    if (!active)
        return;
    State &state = *active->state_;
    std::string dir, name;
    Split(native, dir, name);
    if (auto folder = state.folders.find(dir); folder != state.folders.end())
        folder->second.Remove(name);
    // A removed folder takes what was known of it and below it along.
    std::erase_if(state.folders, [&](const auto &entry) { return AtOrBelow(entry.first, native); });
    std::erase_if(state.known, [&](const auto &entry) { return AtOrBelow(entry.second.native, native); });
}

} // namespace skinwell
