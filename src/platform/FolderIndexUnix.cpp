#include "platform/FolderIndex.h"

#include "platform/Cp1252.h"
#include "platform/WinPath.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace skinwell {

namespace {

thread_local FolderIndex *active = nullptr;

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <typename Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

// One folder's entries, found by their NameKey. Linux lets names differ only in case, so a key
// may have several entries; the lowest in byte order is the one a name reaches. Only the names
// themselves are kept, each key made again from its name where it is needed: a folder that an
// unpack fills with 50,000 files keeps 50,000 names and nothing more for each.
class Folder {
public:
    bool listed = false;

    void Add(const std::string &native)
    {
        std::string program;
        if (!ProgramForm(native, program))
            return;
        const auto [from, to] = names_.equal_range(Key{NameKey(program)});
        if (std::find(from, to, native) == to)
            names_.insert(native);
    }

    void Remove(const std::string &native)
    {
        std::string program;
        if (!ProgramForm(native, program))
            return;
        auto [from, to] = names_.equal_range(Key{NameKey(program)});
        for (; from != to; ++from)
            if (*from == native) {
                names_.erase(from);
                return;
            }
    }

    // The entries whose key is that of the program name, as [first, last).
    auto Same(std::string_view programName) const { return names_.equal_range(Key{NameKey(programName)}); }

private:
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

    static std::string KeyOf(const std::string &native)
    {
        std::string program;
        ProgramForm(native, program);
        return NameKey(program);
    }

    // A key looked up among the names, which are compared with it through their own keys.
    struct Key {
        std::string key;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const std::string &native) const { return (*this)(Key{KeyOf(native)}); }
        std::size_t operator()(const Key &k) const noexcept { return std::hash<std::string_view>{}(k.key); }
    };
    struct SameKey {
        using is_transparent = void;
        bool operator()(const std::string &a, const std::string &b) const { return KeyOf(a) == KeyOf(b); }
        bool operator()(const Key &a, const std::string &b) const { return a.key == KeyOf(b); }
        bool operator()(const std::string &a, const Key &b) const { return KeyOf(a) == b.key; }
    };
    std::unordered_multiset<std::string, KeyHash, SameKey> names_; // native names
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
    const auto [from, to] = folder.Same(programName);
    found = from != to;
    if (!found || std::find(from, to, nativeName) != to)
        return nativeName;
    return *std::min_element(from, to);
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
