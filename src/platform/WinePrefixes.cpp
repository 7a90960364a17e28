/*
 * Searches the disk for Wine prefixes and reads the settings of Steam, Bottles and Lutris to find
 * those kept elsewhere. FindWinePrefixes drives it and passes one FolderList through the searches,
 * so the order of its calls is the order of the result, and a folder met again later is dropped.
 * Steam's list goes from text to tokens to nested pairs to library paths, from which a single
 * prefix is chosen; the YAML files are read key by key. The small readers turn failures into
 * nullopt, false or an empty list, so a damaged file costs its own entries and the search goes on.
 * Nothing is kept between calls: environment and disk are read anew.
 */
#include "platform/WinePrefixes.h"

#include "platform/FileOps.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace skinwell {

// A const object at namespace scope would be local to this file; the extern declaration in the
// header, included above, is what lets other files link to it.
const char *const FsxSteamAppId = "314160";

namespace {

// A variable that is set but empty counts as unset, so callers go on to their fallback. The value
// is copied because a later change to the environment may invalidate getenv's pointer.
std::optional<std::string> Env(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

bool IsDirectory(const fs::path &path)
{
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    // Symbolic links are followed, so a link to a folder passes.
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

// A settings file; nullopt when it is not a regular file, is larger than SettingsFileLimit or
// cannot be read: it is passed over as damaged.
std::optional<std::string> ReadText(const fs::path &path)
{
    try {
        return ReadRegularFile(path, SettingsFileLimit);
    } catch (const FileError &) {
        return std::nullopt;
    }
}

// The entries of a folder in name order; folders only or files only.
std::vector<fs::path> Entries(const fs::path &dir, bool folders)
{
    std::vector<fs::path> out;
    // A folder that is missing or cannot be opened gives an empty list, and an error midway ends
    // the loop with the entries read so far.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (folders ? IsDirectory(it->path()) : IsRegularFile(it->path()))
            out.push_back(it->path());
    }
    // The system lists entries in no fixed order. FolderList keeps the first of two paths to one
    // folder, so without the sort the path that is kept could change from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Folders in the order first met, each once however it is reached (symbolic links, "..").
class FolderList {
public:
    bool Add(const fs::path &folder)
    {
        // Folders are compared by canonical path, which needs the folder to exist; one that cannot
        // be resolved is refused. What Folders() gives back is the path as the caller wrote it: if
        // ~/.steam/root links to a folder already added, it is recognised and left out, and the
        // first spelling stays.
        std::error_code ec;
        fs::path real = fs::canonical(folder, ec);
        if (ec || std::find(seen_.begin(), seen_.end(), real) != seen_.end())
            return false;
        seen_.push_back(real);
        folders_.push_back(folder);
        return true;
    }
    const std::vector<fs::path> &Folders() const { return folders_; }

private:
    std::vector<fs::path> seen_;
    std::vector<fs::path> folders_;
};

// Steam's KeyValues text: "key" "value" pairs and "key" { ... } blocks, with // comments, unquoted
// tokens and [$CONDITION] marks after a pair (which are passed over). Anything else is damage.
struct KeyValue {
    std::string key;
    std::string value;
    std::vector<KeyValue> children;
    bool block = false;
};

// Quoted and unquoted text both become String, so the parser does not tell them apart; text stays
// empty for the braces.
struct Token {
    enum Kind { Open, Close, String } kind;
    std::string text;
};

// False when a quoted string never ends: the file was cut short.
bool Tokens(std::string_view text, std::vector<Token> &out)
{
    // isspace is undefined for negative values, which a plain char holding a UTF-8 byte can have,
    // hence the cast.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (space(c)) {
            ++pos;
        } else if (text.substr(pos, 2) == "//") {
            // A comment on the last line has no newline; find then gives npos, and min turns that
            // into the end of the text.
            pos = std::min(text.find('\n', pos), text.size());
        } else if (c == '{' || c == '}') {
            out.push_back({c == '{' ? Token::Open : Token::Close, {}});
            ++pos;
        } else if (c == '"') {
            std::string string;
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
                if (text[pos] == '\\' && pos + 1 < text.size()) {
                    const char next = text[++pos];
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
                string += text[pos];
            }
            if (pos >= text.size())
                return false;
            ++pos;
            out.push_back({Token::String, std::move(string)});
        } else {
            std::string string;
            // The first character is none of the stopping ones, as the branches above took those,
            // so at least one is consumed and the outer loop moves on.
            while (pos < text.size() && !space(text[pos]) && text[pos] != '{' && text[pos] != '}' && text[pos] != '"')
                string += text[pos++];
            if (!(string.size() >= 2 && string.front() == '[' && string.back() == ']'))
                out.push_back({Token::String, std::move(string)});
        }
    }
    return true;
}

// Bounds the recursion of Pairs, so that deeply nested text is refused as damage instead of using
// up the stack. Blocks may nest 64 deep; a 65th opening brace fails.
constexpr int MaxDepth = 64;

// Pairs from tokens[at] up to the end (depth 0) or the block's closing brace, which is left at `at`.
bool Pairs(const std::vector<Token> &tokens, std::size_t &at, int depth, std::vector<KeyValue> &out)
{
    while (at < tokens.size() && tokens[at].kind != Token::Close) {
        if (tokens[at].kind != Token::String || at + 1 >= tokens.size())
            return false;
        // For the tokens a { b 1 } the outer call takes a and the brace and sets at to 2; the
        // inner call takes b and 1 and stops at 4, on the closing brace; the outer call steps over
        // it to 5, the end.
        KeyValue pair;
        pair.key = tokens[at].text;
        const Token &next = tokens[at + 1];
        at += 2;
        if (next.kind == Token::String) {
            pair.value = next.text;
        } else if (next.kind == Token::Open && depth < MaxDepth) {
            pair.block = true;
            if (!Pairs(tokens, at, depth + 1, pair.children) || at >= tokens.size())
                return false;
            ++at; // the closing brace
        } else {
            return false;
        }
        out.push_back(std::move(pair));
    }
    // A block must stop on its closing brace and the top level on the end of the tokens, so both a
    // missing brace and a surplus one make the whole text fail.
    return depth > 0 ? at < tokens.size() : at == tokens.size();
}

std::optional<std::vector<KeyValue>> ReadKeyValues(std::string_view text)
{
    std::vector<Token> tokens;
    std::vector<KeyValue> pairs;
    std::size_t at = 0;
    if (!Tokens(text, tokens) || !Pairs(tokens, at, 0, pairs))
        return std::nullopt;
    return pairs;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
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
    // Several of these places are often links to one Steam folder, which FolderList reduces to
    // one.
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
        // The root counts as a library itself, so a prefix in it is found even when
        // libraryfolders.vdf is missing or damaged.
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
        // The lock's time is preferred; pfx's own time stands in when the lock cannot be queried,
        // and a prefix with neither time is passed over.
        fs::file_time_type time = fs::last_write_time(compat / "pfx.lock", ec);
        if (ec)
            time = fs::last_write_time(pfx, ec);
        if (ec)
            continue;
        // With equal times the library met first stays, since the comparison is strict. bestTime
        // means nothing until best is set.
        if (!best || time > bestTime) {
            best = pfx;
            bestTime = time;
        }
    }
    return best;
}

// A YAML file's root; nullopt when it cannot be read or parsed.
std::optional<YAML::Node> ReadYaml(const fs::path &path)
{
    std::optional<std::string> text = ReadText(path);
    if (!text)
        return std::nullopt;
    try {
        YAML::Node root = YAML::Load(*text);
        // Callers look up keys in the root straight away, so a list, a lone scalar or an empty
        // file is refused here.
        if (root.IsMap())
            return root;
    } catch (const YAML::Exception &) {
    }
    return std::nullopt;
}

// A scalar's text, nullopt for anything else.
std::optional<std::string> Scalar(const YAML::Node &node)
{
    // A missing key gives a node that tests false; that test must come first, as asking such a
    // node for its type can throw.
    if (!node || !node.IsScalar())
        return std::nullopt;
    return node.Scalar();
}

void AddBottles(const fs::path &bottles, FolderList &out)
{
    for (const fs::path &bottle : Entries(bottles, true)) {
        std::optional<YAML::Node> config = ReadYaml(bottle / "bottle.yml");
        if (!config)
            continue;
        bool custom = false;
        try {
            const YAML::Node flag = (*config)["Custom_Path"];
            // No Custom_Path means an ordinary bottle, whose own folder is the prefix. A scalar
            // that is not a boolean makes as<bool> throw, and the bottle is skipped.
            custom = flag && flag.IsScalar() && flag.as<bool>();
        } catch (const YAML::Exception &) {
            continue;
        }
        if (!custom) {
            if (IsPrefix(bottle))
                out.Add(bottle);
            continue;
        }
        std::optional<std::string> path = Scalar((*config)["Path"]);
        // A relative path would be looked up from the program's working folder, so it is not
        // accepted; a path beginning with "~" is not expanded and fails the same test.
        if (path && fs::path(*path).is_absolute() && IsPrefix(*path))
            out.Add(*path);
    }
}

void AddLutrisGames(const fs::path &games, FolderList &out)
{
    for (const fs::path &file : Entries(games, false)) {
        if (file.extension() != ".yml")
            continue;
        std::optional<YAML::Node> config = ReadYaml(file);
        if (!config)
            continue;
        const YAML::Node game = (*config)["game"];
        if (!game || !game.IsMap())
            continue;
        // Games may share one prefix; the list then holds it once, at the place of the first game
        // file that names it.
        std::optional<std::string> prefix = Scalar(game["prefix"]);
        if (prefix && fs::path(*prefix).is_absolute() && IsPrefix(*prefix))
            out.Add(*prefix);
    }
}

} // namespace

fs::path HomeFolder()
{
    if (std::optional<std::string> home = Env("HOME"))
        return *home;
    // getpwuid returns storage that a later call may overwrite; the return copies the folder name
    // into a path at once.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

std::vector<std::string> LibraryFolderPaths(std::string_view vdfText)
{
    std::optional<std::vector<KeyValue>> pairs = ReadKeyValues(vdfText);
    if (!pairs)
        return {};
    std::vector<std::string> paths;
    for (const KeyValue &root : *pairs) {
        if (!root.block || !EqualNoCase(root.key, "libraryfolders"))
            continue;
        // In the current layout "0" { "path" "/a" } gives /a, and in the old one "1" "/b" gives
        // /b. Each entry is judged by itself, so a list mixing the two forms is read as well.
        for (const KeyValue &entry : root.children) {
            if (!IsNumber(entry.key))
                continue; // "contentstatsid", "TimeNextStatsReport" and the like
            if (!entry.block) {
                if (!entry.value.empty())
                    paths.push_back(entry.value);
                continue;
            }
            for (const KeyValue &field : entry.children)
                if (!field.block && EqualNoCase(field.key, "path") && !field.value.empty()) {
                    paths.push_back(field.value);
                    break;
                }
        }
        // The first block of that name is the list; later ones are not looked at.
        break;
    }
    return paths;
}

std::vector<fs::path> FindWinePrefixes()
{
    // Returned without the IsPrefix test the other candidates go through, so the caller may
    // receive a folder that does not exist.
    if (std::optional<std::string> pinned = Env("WINEPREFIX"))
        return {fs::path(*pinned)};
    const fs::path home = HomeFolder();
    // Without a home the search ends here, even when the XDG variables are set.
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
