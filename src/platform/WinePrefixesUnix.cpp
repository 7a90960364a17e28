#include "platform/WinePrefixes.h"

#include "platform/FileOps.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sstream>
#include <unordered_set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace skinwell {

const char *const FsxSteamAppId = "314160";

namespace {

std::optional<std::string> Env(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

bool IsDirectory(const fs::path &path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsRegularFile(const fs::path &path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A folder Wine has made a prefix of.
bool IsPrefix(const fs::path &dir)
{
    std::error_code ec;
    return IsDirectory(dir) && (fs::exists(dir / "system.reg", ec) || IsDirectory(dir / "drive_c"));
}

// A settings file; nullopt when it is not a regular file, is larger than the limit or cannot be
// read: it is passed over as damaged.
std::optional<std::string> ReadText(const fs::path &path, std::int64_t limit = SettingsFileLimit)
{
    try {
        return ReadRegularFile(path, limit);
    } catch (const FileError &) {
        return std::nullopt;
    }
}

// The entries of a folder in name order; folders only or files only.
std::vector<fs::path> Entries(const fs::path &dir, bool folders)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (folders ? IsDirectory(it->path()) : IsRegularFile(it->path()))
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Folders in the order first met, each once however it is reached (symbolic links, ".."): a
// folder is known by its device and inode, kept in a hash set, so that thousands of libraries or
// bottles cost each one look-up, not a comparison with every one before.
class FolderList {
public:
    bool Add(const fs::path &folder)
    {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        if (!seen_.insert({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}).second)
            return false;
        folders_.push_back(folder);
        return true;
    }
    const std::vector<fs::path> &Folders() const { return folders_; }

private:
    struct Identity {
        std::uint64_t device, inode;
        bool operator==(const Identity &) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity &id) const
        {
            return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15u ^ id.device);
        }
    };
    std::unordered_set<Identity, IdentityHash> seen_;
    std::vector<fs::path> folders_;
};

// Steam's KeyValues text: "key" "value" pairs and "key" { ... } blocks, with // comments, unquoted
// tokens and [$CONDITION] marks after a pair (which are passed over). Anything else is damage.
struct Token {
    enum Kind { End, Open, Close, String } kind = End;
    std::string text;
};

// The tokens of a KeyValues text one at a time, so that nothing but what a reader keeps is held.
class KeyValueTokens {
public:
    explicit KeyValueTokens(std::string_view text) : text_(text) {}

    // The next token, End at the end of the text. False when a quoted string never ends: the file
    // was cut short.
    bool Next(Token &out)
    {
        auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        out.text.clear();
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (space(c)) {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                pos_ = std::min(text_.find('\n', pos_), text_.size());
            } else if (c == '{' || c == '}') {
                out.kind = c == '{' ? Token::Open : Token::Close;
                ++pos_;
                return true;
            } else if (c == '"') {
                std::string &string = out.text;
                for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
                    if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
                        const char next = text_[++pos_];
                        if (next == 'n')
                            string += '\n';
                        else if (next == 't')
                            string += '\t';
                        else if (next == '\\' || next == '"')
                            string += next;
                        else
                            string.append({'\\', next});
                        continue;
                    }
                    string += text_[pos_];
                }
                if (pos_ >= text_.size())
                    return false;
                ++pos_;
                out.kind = Token::String;
                return true;
            } else {
                const std::size_t start = pos_;
                while (pos_ < text_.size() && !space(text_[pos_]) && text_[pos_] != '{' && text_[pos_] != '}' &&
                       text_[pos_] != '"')
                    ++pos_;
                const std::string_view string = text_.substr(start, pos_ - start);
                if (!(string.size() >= 2 && string.front() == '[' && string.back() == ']')) {
                    out.kind = Token::String;
                    out.text.assign(string);
                    return true;
                }
            }
        }
        out.kind = Token::End;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

constexpr int MaxDepth = 64;

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsNumber(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Every Steam root, each once: $STEAM_DIR alone, or the places Steam's packages install to.
std::vector<fs::path> SteamRoots(const fs::path &home)
{
    std::vector<fs::path> candidates;
    if (std::optional<std::string> steamDir = Env("STEAM_DIR")) {
        candidates.push_back(*steamDir);
    } else {
        candidates = {home / ".steam/steam",
                      home / ".steam/root",
                      home / ".local/share/Steam",
                      home / ".steam/debian-installation",
                      home / ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                      home / ".var/app/com.valvesoftware.Steam/data/Steam",
                      home / "snap/steam/common/.local/share/Steam"};
    }
    FolderList roots;
    for (const fs::path &root : candidates)
        if (IsDirectory(root))
            roots.Add(root);
    return roots.Folders();
}

// FSX Steam Edition's Proton prefix: of the libraries that hold one, the one used last.
std::optional<fs::path> SteamFsxPrefix(const fs::path &home)
{
    FolderList libraries;
    for (const fs::path &root : SteamRoots(home)) {
        libraries.Add(root);
        if (std::optional<std::string> vdf = ReadText(root / "steamapps" / "libraryfolders.vdf"))
            for (const std::string &path : LibraryFolderPaths(*vdf))
                if (IsDirectory(path))
                    libraries.Add(path);
    }
    std::optional<fs::path> best;
    fs::file_time_type bestTime{};
    for (const fs::path &library : libraries.Folders()) {
        const fs::path compat = library / "steamapps" / "compatdata" / FsxSteamAppId;
        const fs::path pfx = compat / "pfx";
        if (!IsPrefix(pfx))
            continue;
        // Proton touches pfx.lock whenever it starts the game.
        std::error_code ec;
        fs::file_time_type time = fs::last_write_time(compat / "pfx.lock", ec);
        if (ec)
            time = fs::last_write_time(pfx, ec);
        if (ec)
            continue;
        if (!best || time > bestTime) {
            best = pfx;
            bestTime = time;
        }
    }
    return best;
}

// What a YAML file holds at a few places: the kind of node at each wanted path of map keys from
// the root, and a scalar's text. Read from the parser's events, without building the document's
// nodes, so that a file of a million tiny nodes costs no more memory than the text it is read from.
class YamlPlaces : public YAML::EventHandler {
public:
    enum class Kind { Absent, Null, Scalar, Map, Sequence, Alias };
    struct Place {
        Kind kind = Kind::Absent;
        std::string text;
    };

    explicit YamlPlaces(std::vector<std::vector<std::string>> wanted) : wanted_(std::move(wanted)), found_(wanted_.size()) {}

    // The root's kind and the places, in the order wanted; nullopt when the file cannot be read or
    // parsed.
    static std::optional<YamlPlaces> Read(const fs::path &path, std::vector<std::vector<std::string>> wanted)
    {
        std::optional<std::string> text = ReadText(path, YamlSettingsFileLimit);
        if (!text)
            return std::nullopt;
        YamlPlaces places(std::move(wanted));
        try {
            std::istringstream in(std::move(*text));
            YAML::Parser parser(in);
            parser.HandleNextDocument(places);
        } catch (const YAML::Exception &) {
            return std::nullopt;
        }
        return places;
    }

    Kind Root() const { return root_; }
    const Place &At(std::size_t wanted) const { return found_[wanted]; }

    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &, YAML::anchor_t) override { Node(Kind::Null, {}); }
    void OnAlias(const YAML::Mark &, YAML::anchor_t) override { Node(Kind::Alias, {}); }
    void OnScalar(const YAML::Mark &, const std::string &, YAML::anchor_t, const std::string &value) override
    {
        Node(Kind::Scalar, value);
    }
    void OnSequenceStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override
    {
        Open(Kind::Sequence);
    }
    void OnSequenceEnd() override { Close(); }
    void OnMapStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override
    {
        Open(Kind::Map);
    }
    void OnMapEnd() override { Close(); }

private:
    // One open map or sequence. In a map, nodes alternate between key and value.
    struct Frame {
        bool map = false;
        bool atKey = true;
        bool keyUsable = false; // the key before this value is a scalar on a path of plain keys
    };
    std::vector<std::vector<std::string>> wanted_;
    std::vector<Place> found_;
    Kind root_ = Kind::Absent;
    std::vector<Frame> frames_;
    std::vector<std::string> path_; // the keys from the root to the current value, while usable
    std::size_t usable_ = 0;        // how many frames from the root lie on such a path

    // Whether the current node is a map's key; records a value at a wanted place.
    bool Key(Kind kind, const std::string &text)
    {
        if (frames_.empty()) {
            if (root_ == Kind::Absent)
                root_ = kind;
            return false;
        }
        Frame &frame = frames_.back();
        if (!frame.map)
            return false;
        if (frame.atKey) {
            frame.atKey = false;
            frame.keyUsable = usable_ == frames_.size() && kind == Kind::Scalar;
            if (frame.keyUsable) {
                path_.resize(frames_.size() - 1);
                path_.push_back(text);
            }
            return true;
        }
        frame.atKey = true;
        if (frame.keyUsable) {
            path_.resize(frames_.size());
            for (std::size_t i = 0; i < wanted_.size(); ++i)
                if (found_[i].kind == Kind::Absent && wanted_[i] == path_)
                    found_[i] = {kind, kind == Kind::Scalar ? text : std::string()}; // the first one counts
        }
        return false;
    }
    void Node(Kind kind, const std::string &text) { Key(kind, text); }
    void Open(Kind kind)
    {
        const bool key = Key(kind, {});
        const bool usable = !key && kind == Kind::Map && usable_ == frames_.size() &&
                            (frames_.empty() || (frames_.back().map && frames_.back().keyUsable));
        frames_.push_back({kind == Kind::Map, true, false});
        if (usable)
            usable_ = frames_.size();
    }
    void Close()
    {
        if (usable_ == frames_.size())
            --usable_;
        frames_.pop_back();
    }
};

void AddBottles(const fs::path &bottles, FolderList &out)
{
    using Kind = YamlPlaces::Kind;
    for (const fs::path &bottle : Entries(bottles, true)) {
        std::optional<YamlPlaces> config = YamlPlaces::Read(bottle / "bottle.yml", {{"Custom_Path"}, {"Path"}});
        if (!config || config->Root() != Kind::Map)
            continue;
        bool custom = false;
        if (const YamlPlaces::Place &flag = config->At(0); flag.kind == Kind::Scalar) {
            try {
                custom = YAML::Node(flag.text).as<bool>();
            } catch (const YAML::Exception &) {
                continue;
            }
        }
        if (!custom) {
            if (IsPrefix(bottle))
                out.Add(bottle);
            continue;
        }
        const YamlPlaces::Place &path = config->At(1);
        if (path.kind == Kind::Scalar && fs::path(path.text).is_absolute() && IsPrefix(path.text))
            out.Add(path.text);
    }
}

void AddLutrisGames(const fs::path &games, FolderList &out)
{
    using Kind = YamlPlaces::Kind;
    for (const fs::path &file : Entries(games, false)) {
        if (file.extension() != ".yml")
            continue;
        std::optional<YamlPlaces> config = YamlPlaces::Read(file, {{"game"}, {"game", "prefix"}});
        if (!config || config->Root() != Kind::Map || config->At(0).kind != Kind::Map)
            continue;
        const YamlPlaces::Place &prefix = config->At(1);
        if (prefix.kind == Kind::Scalar && fs::path(prefix.text).is_absolute() && IsPrefix(prefix.text))
            out.Add(prefix.text);
    }
}

} // namespace

fs::path HomeFolder()
{
    if (std::optional<std::string> home = Env("HOME"))
        return *home;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

namespace {

// Where a block of libraryfolders.vdf stands: the libraries are the numbered entries of the first
// "libraryfolders" block, each a path or a block with a "path" field.
enum class VdfPlace { Other, Root, Libraries, Library };

// The pairs of one block (the whole text at depth 0) up to its closing brace, which is read too.
// The paths found go to `paths`; false when the text is damaged.
bool ReadVdfBlock(KeyValueTokens &tokens, int depth, VdfPlace place, bool &rootSeen, std::vector<std::string> &paths)
{
    bool pathTaken = false; // a library block gives its first non-empty "path"
    Token key, next;
    for (;;) {
        if (!tokens.Next(key))
            return false;
        if (key.kind == Token::End)
            return depth == 0;
        if (key.kind == Token::Close)
            return depth > 0;
        if (key.kind != Token::String || !tokens.Next(next))
            return false;
        if (next.kind == Token::String) {
            if (place == VdfPlace::Libraries && IsNumber(key.text) && !next.text.empty())
                paths.push_back(next.text);
            else if (place == VdfPlace::Library && !pathTaken && EqualNoCase(key.text, "path") && !next.text.empty()) {
                paths.push_back(next.text);
                pathTaken = true;
            }
        } else if (next.kind == Token::Open && depth < MaxDepth) {
            VdfPlace inner = VdfPlace::Other;
            if (place == VdfPlace::Root && !rootSeen && EqualNoCase(key.text, "libraryfolders")) {
                inner = VdfPlace::Libraries;
                rootSeen = true;
            } else if (place == VdfPlace::Libraries && IsNumber(key.text)) {
                inner = VdfPlace::Library; // "contentstatsid", "TimeNextStatsReport" and the like are not
            }
            if (!ReadVdfBlock(tokens, depth + 1, inner, rootSeen, paths))
                return false;
        } else {
            return false;
        }
    }
}

} // namespace

std::vector<std::string> LibraryFolderPaths(std::string_view vdfText)
{
    KeyValueTokens tokens(vdfText);
    std::vector<std::string> paths;
    bool rootSeen = false;
    if (!ReadVdfBlock(tokens, 0, VdfPlace::Root, rootSeen, paths))
        return {};
    return paths;
}

std::vector<fs::path> FindWinePrefixes()
{
    if (std::optional<std::string> pinned = Env("WINEPREFIX"))
        return {fs::path(*pinned)};
    const fs::path home = HomeFolder();
    if (home.empty())
        return {};
    const fs::path dataHome = Env("XDG_DATA_HOME").value_or((home / ".local/share").string());
    const fs::path configHome = Env("XDG_CONFIG_HOME").value_or((home / ".config").string());

    FolderList prefixes;
    auto add = [&prefixes](const fs::path &prefix) {
        if (IsPrefix(prefix))
            prefixes.Add(prefix);
    };
    add(home / ".wine");
    if (std::optional<fs::path> steam = SteamFsxPrefix(home))
        add(*steam);
    AddBottles(dataHome / "bottles" / "bottles", prefixes);
    AddBottles(home / ".var/app/com.usebottles.bottles/data/bottles/bottles", prefixes);
    AddLutrisGames(configHome / "lutris" / "games", prefixes);
    AddLutrisGames(home / ".local/share/lutris/games", prefixes);
    for (const fs::path &prefix : Entries(home / ".PlayOnLinux" / "wineprefix", true))
        add(prefix);
    return prefixes.Folders();
}

} // namespace skinwell
