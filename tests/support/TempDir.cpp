/*
 * Gives tests their own surroundings and the means to look at them. TempDir makes and removes a
 * folder, and the guards change the working folder or an environment variable in their
 * constructors and put it back in their destructors. WinePrefix builds on such a guard and records
 * simulators either in the text of a registry file or, on Windows, in the real registry. The free
 * functions read, compare, protect and remove files, or build and edit configuration text. The
 * working folder, the environment and the registry keys are shared by the whole process or
 * machine, so guards on the same one must end in reverse order of their making.
 */
#include "support/TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace skinwell::test {

namespace {

// Makes everything below writable again, so a test's read-only files do not outlive it.
void MakeWritable(const fs::path &root)
{
    // Errors are dropped throughout, as this also runs in a destructor; an iterator that fails
    // becomes the end iterator and stops the loop.
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Setting permissions follows a link and would change its target, perhaps outside root. A
        // folder gets its permissions here before the iterator steps into it, so one that was
        // closed can still be entered.
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
}

// Sets or (nullopt) removes a variable of the process's environment, where getenv finds it.
void PutEnv(const std::string &name, const std::optional<std::string> &value)
{
#ifdef _WIN32
    // An empty value removes the variable, as Windows keeps no empty ones.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    // An empty string stays set as an empty variable here; only nullopt removes it.
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
#endif
}

} // namespace

fs::path Utf8Path(std::string_view utf8)
{
#ifdef _WIN32
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return fs::path(utf8);
#endif
}

std::string RegEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // C:\FS9 becomes C:\\FS9.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

TempDir::TempDir(Place place)
{
    fs::path base = fs::temp_directory_path();
#ifdef _WIN32
    // Windows has no file system in memory; a sync there waits for the disk.
    (void)place;
    // A new name of random letters, made by the one that creates it (a folder that exists is
    // not taken).
    std::random_device seed;
    // The process id fills the upper half, so processes starting in the same tick still get
    // different seeds.
    std::mt19937_64 random(seed() ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                           static_cast<std::uint64_t>(GetTickCount64()));
    // Creating the folder is itself the test that the name is free. The limit of 100 ends the loop
    // when creation fails for another reason, such as a base that cannot be written.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::string name = "skinwell-";
        for (int i = 0; i < 8; ++i)
            name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        if (CreateDirectoryW((base / name).wstring().c_str(), nullptr))
            path_ = base / name;
    }
    if (path_.empty())
        throw std::runtime_error("cannot create a temp folder in " + base.string());
#else
    if (place == Place::InMemory) {
        // A file system in memory, where a sync waits for nothing, when the machine has one.
        struct statfs info;
        // Both are asked, since /dev/shm may be missing, be something other than a tmpfs or be
        // closed to this user; then the folder lies in the system's temp folder after all.
        if (::statfs("/dev/shm", &info) == 0 && info.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
    }
    // mkdtemp writes the chosen letters over the X's in this string, so afterwards it holds the
    // real name.
    std::string pattern = (base / "skinwell-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
}

TempDir::TempDir(const fs::path &existing) : path_(existing), owned_(false) {}

TempDir::~TempDir()
{
    // A folder taken over from elsewhere belongs to whoever made it, so a child process ending
    // does not delete its parent's files.
    if (!owned_)
        return;
    std::error_code ec;
    // Must come before the removal, which cannot empty a folder without write permission.
    MakeWritable(path_);
    fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const std::string &relative, std::string_view bytes) const
{
    // The name must not begin with "/": joining an absolute path drops path_ and would write
    // outside the folder.
    fs::path file = path_ / Utf8Path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed as well, so this one test covers the open and the
    // write.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

fs::path TempDir::MakeDir(const std::string &relative) const
{
    fs::path dir = path_ / Utf8Path(relative);
    fs::create_directories(dir);
    return dir;
}

std::string TempDir::Read(const std::string &relative) const { return ReadFile(path_ / Utf8Path(relative)); }

// The old folder is noted before the change. When dir cannot be entered the constructor throws and
// the working folder is as before. Make the guard after the TempDir it enters, so that the process
// has left the folder before it is removed.
WorkingDirGuard::WorkingDirGuard(const fs::path &dir) : previous_(fs::current_path()) { fs::current_path(dir); }

WorkingDirGuard::~WorkingDirGuard()
{
    std::error_code ec;
    fs::current_path(previous_, ec);
}

EnvGuard::EnvGuard(std::string name, std::optional<std::string> value) : name_(std::move(name))
{
    // Copied before the change, because setting the variable may invalidate the pointer. A
    // variable that was not set leaves previous_ empty, and the destructor then removes it again.
    if (const char *old = std::getenv(name_.c_str()))
        previous_ = old;
    PutEnv(name_, value);
}

EnvGuard::~EnvGuard() { PutEnv(name_, previous_); }

// The other four variables are unset by the default initializers of their guards in the class.
UserEnvironment::UserEnvironment(const fs::path &home) : home_("HOME", home.string()) {}

void UserEnvironment::Set(const std::string &name, const std::string &value)
{
    // Only these have a guard in the object that restores them, so the value can be set directly.
    // Another name, HOME included, is refused.
    if (name != "WINEPREFIX" && name != "STEAM_DIR" && name != "XDG_DATA_HOME" && name != "XDG_CONFIG_HOME")
        throw std::logic_error("not restored: " + name);
    PutEnv(name, value);
}

// WINEPREFIX is set before the folders are made; if making them throws, env_ is already complete
// and restores it.
WinePrefix::WinePrefix(const fs::path &dir) : dir_(dir), env_("WINEPREFIX", dir.string())
{
    fs::create_directories(dir_ / "drive_c");
#ifndef _WIN32
    fs::create_directories(dir_ / "dosdevices");
    std::error_code ec;
    // The link is relative, so it holds wherever the prefix lies. Its error is dropped, so a
    // prefix made again on the same folder keeps the link it has.
    fs::create_directory_symlink("../drive_c", dir_ / "dosdevices" / "c:", ec);
#endif
}

std::string WinePrefix::OnDriveC(std::string_view windowsPath) const
{
#ifdef _WIN32
    // With the prefix in T:\p, C:\FS9 becomes T:\p\drive_c\FS9. A path on another drive, or
    // without one, is returned unchanged.
    if (windowsPath.size() >= 2 && (windowsPath[0] == 'C' || windowsPath[0] == 'c') && windowsPath[1] == ':') {
        std::string path = DriveC().string();
        std::replace(path.begin(), path.end(), '/', '\\');
        return path + std::string(windowsPath.substr(2));
    }
#endif
    return std::string(windowsPath);
}

void WinePrefix::WriteSystemReg(std::string_view text) const
{
    // Replaces the whole file, and so whatever RegisterSimulators wrote to it before.
    std::ofstream out(SystemReg(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

#ifdef _WIN32
namespace {

// Index 0 is the key for version 9 and index 1 the one for version 10; RegisterSimulators and
// SetSimulatorValue pick by these positions.
const wchar_t *const SimulatorKeys[] = {L"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0",
                                        L"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0"};

bool KeyExists(const wchar_t *path)
{
    HKEY key = nullptr;
    // The 32-bit view is named in every registry call here, so that 32-bit and 64-bit builds reach
    // the same keys.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value, as a program stores a string: UTF-16 from the ANSI code page, with its NUL.
void SetString(const wchar_t *path, const wchar_t *name, const std::string &value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot make a simulator's registry key");
    // The first call only measures. As the length is passed in, the result has no NUL of its own;
    // the size given to RegSetValueExW adds it: C:\FS9 is 6 characters and is stored as 14 bytes.
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, value.data(), static_cast<int>(value.size()),
                                                                   nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_ACP, 0, value.data(), static_cast<int>(value.size()), wide.data(), static_cast<int>(wide.size()));
    const LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(wide.c_str()),
                                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    // Closed before the status is looked at, so the throw does not leave the key open.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot set a simulator's registry value");
}

void SetDword(const wchar_t *path, const wchar_t *name, std::uint32_t number)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot make a simulator's registry key");
    const DWORD value = number;
    const LSTATUS status = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("cannot set a simulator's registry value");
}

std::wstring WideName(const std::string &name) { return fs::path(name).wstring(); } // ASCII names

void DeleteSimulatorKeys()
{
    // A key that is not there makes the call fail, and that is ignored, so this can run before one
    // has been made.
    for (const wchar_t *path : SimulatorKeys)
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY, 0);
}

} // namespace
#endif

void WinePrefix::RegisterSimulators(const std::optional<std::string> &fs9ExePath,
                                    const std::optional<std::string> &fsxSetupPath)
{
#ifdef _WIN32
    // Once this process has made the keys, those there are its tests' (a fixture may make the
    // next prefix before the last one is gone).
    static bool keysAreTheTests = false;
    // Both keys are checked before either is touched, so a machine that has just one of them is
    // left unchanged.
    if (!keysAreTheTests) {
        for (const wchar_t *path : SimulatorKeys)
            if (KeyExists(path))
                throw std::runtime_error("this machine has a simulator's registry key already: the test leaves it alone");
        keysAreTheTests = true;
    }
    // Set before a key is written, so the destructor also cleans up when a write below throws.
    registered_ = true;
    // Clears what an earlier call left; otherwise a simulator now given as nullopt would still
    // seem installed.
    DeleteSimulatorKeys();
    if (fs9ExePath)
        SetString(SimulatorKeys[0], L"EXE Path", OnDriveC(*fs9ExePath));
    if (fsxSetupPath)
        SetString(SimulatorKeys[1], L"SetupPath", OnDriveC(*fsxSetupPath));
#else
    WriteSystemReg(SystemRegText(fs9ExePath, fsxSetupPath));
#endif
}

#ifdef _WIN32
void WinePrefix::SetSimulatorValue(int version, const std::string &name, const std::string &text)
{
    if (!registered_)
        throw std::logic_error("SetSimulatorValue before RegisterSimulators");
    // Versions other than 9 go to the second key. The key is made if RegisterSimulators left it
    // out, and the text is stored as given, without OnDriveC.
    SetString(SimulatorKeys[version == 9 ? 0 : 1], WideName(name).c_str(), text);
}

void WinePrefix::SetSimulatorValue(int version, const std::string &name, std::uint32_t number)
{
    if (!registered_)
        throw std::logic_error("SetSimulatorValue before RegisterSimulators");
    SetDword(SimulatorKeys[version == 9 ? 0 : 1], WideName(name).c_str(), number);
}
#endif

// The prefix's files stay, for the folder around them to remove; WINEPREFIX is restored when env_
// is destroyed after this body.
WinePrefix::~WinePrefix()
{
#ifdef _WIN32
    if (registered_)
        DeleteSimulatorKeys();
#endif
}

namespace {

struct RegValue {
    const char *key; // as written between the brackets
    const char *name;
    // A reference, so the optional must outlive the list. The callers pass their own parameters,
    // which live until the text is built.
    const std::optional<std::string> &text;
};

// A 64-bit prefix's registry file relative to `root`, with one section for each value given.
std::string RegFileText(const char *root, std::initializer_list<RegValue> values)
{
    std::string text = std::string("WINE REGISTRY Version 2\n;; All keys relative to ") + root + "\n\n#arch=win64\n\n";
    int stamp = 0;
    for (const RegValue &value : values) {
        // Counted for a left-out value too, so a section's numbers depend only on its place in the
        // list: the first ends in 6 and 0, the second in 7 and 1, whether or not the first is
        // written.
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
    // Keys are written as they stand, while RegFileText escapes the values, so the four
    // backslashes here are the two the file needs.
    return RegFileText("REGISTRY\\\\Machine",
                       {{"Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\9.0", "EXE Path",
                         fs9ExePath},
                        {"Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0", "SetupPath",
                         fsxSetupPath}});
}

std::string UserRegText(std::optional<std::string> steamEditionAppPath, std::optional<std::string> fsxAppPath)
{
    // Unlike in SystemRegText, these keys have no Wow6432Node part.
    return RegFileText(
        "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000",
        {{"Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator - Steam Edition\\\\10.0", "AppPath",
          steamEditionAppPath},
         {"Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0", "AppPath", fsxAppPath}});
}

std::string ReadFile(const fs::path &path)
{
    // A file that cannot be opened adds nothing to out, so a caller cannot tell it from an empty
    // one. Binary mode keeps CR LF as it is.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void RemoveAll(const fs::path &path)
{
    std::error_code ec;
    // The status is that of the path itself, so for a link to a folder the folder's content is not
    // touched.
    if (fs::is_directory(fs::symlink_status(path, ec)))
        MakeWritable(path);
    else if (fs::exists(fs::symlink_status(path, ec)))
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    // Throws on failure, unlike the removal in TempDir's destructor; a path that is not there is
    // no failure.
    fs::remove_all(path);
}

void MakeReadOnly(const fs::path &path)
{
    // Changes only the path itself. For a folder on Linux this stops files being added or removed
    // in it, not writes to the files it holds.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

fs::path FixturePath(const std::string &name) { return fs::path(SKINWELL_FIXTURES_DIR) / name; }

std::map<std::string, std::string> TreeOf(const fs::path &dir)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(dir))
        return tree;
    // A link to a folder is listed as "<dir>" but not entered, so its target's files do not
    // appear.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir))
        tree[fs::relative(entry.path(), dir).generic_string()] = entry.is_directory() ? "<dir>" : ReadFile(entry.path());
    return tree;
}

std::string DiskSnapshot(const fs::path &dir)
{
    // The map puts the lines in name order, as directories are read in no fixed order. Unlike
    // TreeOf, this throws when dir is not there.
    std::map<std::string, std::string> lines;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
        const std::string relative = fs::relative(entry.path(), dir).generic_string();
        if (entry.is_directory()) {
            lines[relative] = "d " + relative;
        } else {
            const std::string bytes = ReadFile(entry.path());
            lines[relative] = "f " + relative + " " + std::to_string(bytes.size()) + " " +
                              std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    std::string text;
    for (const auto &[name, line] : lines)
        text += line + "\n";
    return text;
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
        // A last line without CR LF runs to the end of the text; at then passes the end and the
        // loop stops. That line gains a CR LF in the result.
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 2;
        // The loop header still counts a cut line, so first and last refer to the original text,
        // while header counts only the lines kept.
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
