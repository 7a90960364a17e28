/*
 * Sets up and takes down what a test needs around it: a temp folder, the working folder,
 * environment variables and a Wine-style prefix, along with helpers for registry text and file
 * trees. The guard classes save the old state in their constructor and put it back in their
 * destructor, so nested guards must end in reverse order, as scopes do. UserEnvironment and
 * WinePrefix leave their variables to EnvGuard members.
 */
#include "support/TempDir.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace skinwell::test {

namespace {

// Makes everything below writable again, so a test's read-only files do not outlive it.
void MakeWritable(const fs::path &root)
{
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    // Each folder gets its permissions when it is visited, before the increment goes down into it,
    // so a folder the owner could not open becomes readable in time.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Setting permissions follows a link, which would change its target, perhaps outside the
        // temp folder.
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

} // namespace

// C:\FS9 becomes C:\\FS9.
std::string RegEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

TempDir::TempDir(Place place)
{
    fs::path base = fs::temp_directory_path();
    if (place == Place::InMemory) {
        // A file system in memory, where a sync waits for nothing, when the machine has one.
        struct statfs info;
        // The type is checked because /dev/shm could also be an ordinary folder on disk, and the
        // access check because it may not be writable.
        if (::statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
    }
    std::string pattern = (base / "skinwell-XXXXXX").string();
    // mkdtemp creates the folder and writes the chosen name over the X's in pattern itself.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // Errors go into ec, since a destructor must not throw. Write permission comes first: entries
    // cannot be removed from a read-only folder.
    std::error_code ec;
    MakeWritable(path_);
    fs::remove_all(path_, ec);
}

// An existing file is replaced. The stream closes the file as the function returns.
fs::path TempDir::Write(const std::string &relative, std::string_view bytes) const
{
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

fs::path TempDir::MakeDir(const std::string &relative) const
{
    fs::path dir = path_ / relative;
    fs::create_directories(dir);
    return dir;
}

std::string TempDir::Read(const std::string &relative) const { return ReadFile(path_ / relative); }

// The old folder is saved before the change. If the change throws, no destructor runs and there is
// nothing to undo.
WorkingDirGuard::WorkingDirGuard(const fs::path &dir) : previous_(fs::current_path()) { fs::current_path(dir); }

WorkingDirGuard::~WorkingDirGuard()
{
    std::error_code ec;
    fs::current_path(previous_, ec);
}

EnvGuard::EnvGuard(std::string name, std::optional<std::string> value) : name_(std::move(name))
{
    // The value is copied, because the setenv below may invalidate the pointer from getenv. A
    // variable that was set but empty is kept as an empty string and so is not mistaken for an
    // unset one.
    if (const char *old = std::getenv(name_.c_str()))
        previous_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

EnvGuard::~EnvGuard()
{
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

// Only HOME is set here; the other four guards unset their variables through their initialisers in
// the class.
UserEnvironment::UserEnvironment(const fs::path &home) : home_("HOME", home.string()) {}

void UserEnvironment::Set(const std::string &name, const std::string &value)
{
    // These are the names a guard member will restore. Those guards hold the values from before
    // the object was made, so repeated calls do not disturb the restoring.
    if (name != "WINEPREFIX" && name != "STEAM_DIR" && name != "XDG_DATA_HOME" && name != "XDG_CONFIG_HOME")
        throw std::logic_error("not restored: " + name);
    setenv(name.c_str(), value.c_str(), 1);
}

WinePrefix::WinePrefix(const fs::path &dir) : dir_(dir), env_("WINEPREFIX", dir.string())
{
    fs::create_directories(dir_ / "drive_c");
    fs::create_directories(dir_ / "dosdevices");
    std::error_code ec;
    // The target is relative to dosdevices, where the link lies. The error is ignored so that a
    // prefix which already has the link can be used again.
    fs::create_directory_symlink("../drive_c", dir_ / "dosdevices" / "c:", ec);
}

void WinePrefix::WriteSystemReg(std::string_view text) const
{
    std::ofstream out(SystemReg(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

namespace {

// text refers to the caller's optional, so a RegValue must not outlive the call it is made for.
struct RegValue {
    const char *key; // as written between the brackets
    const char *name;
    const std::optional<std::string> &text;
};

// A 64-bit prefix's registry file relative to `root`, with one section for each value given.
std::string RegFileText(const char *root, std::initializer_list<RegValue> values)
{
    std::string text = std::string("WINE REGISTRY Version 2\n;; All keys relative to ") + root + "\n\n#arch=win64\n\n";
    int stamp = 0;
    for (const RegValue &value : values) {
        // Counted for left-out values too, so a section's numbers depend on its position alone:
        // the second gets 1797742317 and a time ending in 7c1, with or without the first.
        ++stamp;
        if (value.text)
            text += std::string("[") + value.key + "] 179774231" + std::to_string(5 + stamp) + "\n#time=1dd903dd72cf7c" +
                    std::to_string(stamp - 1) + "\n\"" + value.name + "\"=\"" + RegEscape(*value.text) + "\"\n\n";
    }
    return text;
}

} // namespace

std::string SystemRegText(std::optional<std::string> fs9ExePath, std::optional<std::string> fsxSetupPath)
{
    return RegFileText("REGISTRY\\\\Machine",
                       {{"Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\9.0", "EXE Path",
                         fs9ExePath},
                        {"Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0", "SetupPath",
                         fsxSetupPath}});
}

std::string UserRegText(std::optional<std::string> steamEditionAppPath, std::optional<std::string> fsxAppPath)
{
    return RegFileText(
        "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000",
        {{"Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator - Steam Edition\\\\10.0", "AppPath",
          steamEditionAppPath},
         {"Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0", "AppPath", fsxAppPath}});
}

std::string ReadFile(const fs::path &path)
{
    // Binary mode keeps CR LF as it is. A missing file and an empty one give the same result.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

fs::path FixturePath(const std::string &name) { return fs::path(SKINWELL_FIXTURES_DIR) / name; }

std::map<std::string, std::string> TreeOf(const fs::path &dir)
{
    // The check comes first because the iterator throws on a missing folder.
    std::map<std::string, std::string> tree;
    if (!fs::exists(dir))
        return tree;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir))
        tree[fs::relative(entry.path(), dir).string()] = entry.is_directory() ? "<dir>" : ReadFile(entry.path());
    return tree;
}

std::string Crlf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string CutLinesAndRenumber(std::string_view text, int first, int last)
{
    std::string result;
    int number = 1;
    int header = 0;
    for (std::size_t at = 0; at < text.size(); ++number) {
        // A last line without CR LF ends at the end of the text; it gets a CR LF in the result all
        // the same.
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 2;
        if (number >= first && number <= last)
            continue;
        if (line.starts_with("[fltsim."))
            result += "[fltsim." + std::to_string(header++) + "]";
        else
            result += line;
        result += "\r\n";
    }
    return result;
}

} // namespace skinwell::test
