#pragma once
// Test support: a temp folder per test, the working folder and environment set for a test's
// duration, and a Wine-style prefix.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace skinwell::test {

// A path from the UTF-8 bytes of its names (as Linux has them on disk), on every system. (On
// Windows a path made of a plain string would read its bytes otherwise.)
std::filesystem::path Utf8Path(std::string_view utf8);

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TempDir {
public:
    // Where the folder lies: the system's temp folder, or (InMemory) a tmpfs where there is one,
    // for tests that run an operation hundreds of times and test its outcomes, not the disk, so
    // that its syncs cost nothing.
    enum class Place { SystemTemp, InMemory };
    explicit TempDir(Place place = Place::SystemTemp);
    // A folder that exists, taken as it is and left as it is at the end: a child process's view
    // of its test's folder.
    explicit TempDir(const std::filesystem::path &existing);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &Path() const { return path_; }
    // A path below the folder; relative paths here are UTF-8.
    std::filesystem::path operator/(const std::string &relative) const { return path_ / Utf8Path(relative); }
    // Writes bytes to a file below the folder, creating the folders on the way.
    std::filesystem::path Write(const std::string &relative, std::string_view bytes) const;
    std::filesystem::path MakeDir(const std::string &relative) const;
    std::string Read(const std::string &relative) const;

private:
    std::filesystem::path path_;
    bool owned_ = true;
};

// Changes the working folder and changes it back.
class WorkingDirGuard {
public:
    explicit WorkingDirGuard(const std::filesystem::path &dir);
    ~WorkingDirGuard();

private:
    std::filesystem::path previous_;
};

// Sets (or, with nullopt, unsets) an environment variable and restores it.
class EnvGuard {
public:
    EnvGuard(std::string name, std::optional<std::string> value);
    ~EnvGuard();

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The environment the program finds the user's prefixes by, for a test's duration: HOME set to
// the given folder, WINEPREFIX, STEAM_DIR, XDG_DATA_HOME and XDG_CONFIG_HOME unset (each can be
// set through Set); everything restored at the end.
class UserEnvironment {
public:
    explicit UserEnvironment(const std::filesystem::path &home);
    void Set(const std::string &name, const std::string &value);

private:
    EnvGuard home_;
    EnvGuard winePrefix_{"WINEPREFIX", std::nullopt};
    EnvGuard steamDir_{"STEAM_DIR", std::nullopt};
    EnvGuard dataHome_{"XDG_DATA_HOME", std::nullopt};
    EnvGuard configHome_{"XDG_CONFIG_HOME", std::nullopt};
};

// A Wine-style prefix: <dir>/drive_c, <dir>/dosdevices/c: -> ../drive_c, and WINEPREFIX pointing
// at it while the object lives. On Windows, where the program takes a path as the system's own,
// it is just the folder drive_c, which OnDriveC names.
class WinePrefix {
public:
    explicit WinePrefix(const std::filesystem::path &dir);
    const std::filesystem::path &Dir() const { return dir_; }
    std::filesystem::path DriveC() const { return dir_ / "drive_c"; }
    // A program path on drive C ("C:\\FS9") as the program must be given it to reach the prefix's
    // drive_c: on Linux the path itself; on Windows "C:" replaced by the folder drive_c.
    std::string OnDriveC(std::string_view windowsPath) const;
    std::filesystem::path SystemReg() const { return dir_ / "system.reg"; }
    void WriteSystemReg(std::string_view text) const;

    // Records FS9's "EXE Path" and FSX's "SetupPath" (program paths on drive C, "C:\\FS9";
    // nullopt: that simulator is not installed) where the program looks for them: on Linux in the
    // prefix's system.reg, on Windows in the system's own registry (HKEY_LOCAL_MACHINE in the
    // 32-bit view) with the paths made OnDriveC. The Windows keys go again with the object; a
    // machine that has them already is left alone (std::runtime_error). Tests that use it on
    // Windows must not run at the same time as other tests of the simulator choice.
    void RegisterSimulators(const std::optional<std::string> &fs9ExePath, const std::optional<std::string> &fsxSetupPath);
#ifdef _WIN32
    // Windows: a value of FS9's key (version 9) or FSX's (10) as given, beside those of
    // RegisterSimulators (which must come first): a string of the ANSI code page or a number.
    void SetSimulatorValue(int version, const std::string &name, const std::string &text);
    void SetSimulatorValue(int version, const std::string &name, std::uint32_t number);
#endif

    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;
    ~WinePrefix();

private:
    std::filesystem::path dir_;
    EnvGuard env_;
    bool registered_ = false; // Windows: the simulators' keys are this object's
};

// The text of a 64-bit prefix's system.reg registering FS9 and/or FSX under Wow6432Node
// (empty optional: that simulator's key is left out). Paths are Windows paths ("C:\\...").
std::string SystemRegText(std::optional<std::string> fs9ExePath, std::optional<std::string> fsxSetupPath);

// The text of a user.reg recording, for the current user, FSX Steam Edition's and/or FSX's folder
// (Windows paths; empty optional: that key is left out).
std::string UserRegText(std::optional<std::string> steamEditionAppPath, std::optional<std::string> fsxAppPath);
// A string as a registry file writes it: every "\" and '"' escaped with a "\".
std::string RegEscape(std::string_view text);

// Makes a file or folder read-only: no write permission on Linux, the read-only attribute on
// Windows.
void MakeReadOnly(const std::filesystem::path &path);

// Removes a file or a folder with everything in it, read-only files too (which Windows would
// not delete).
void RemoveAll(const std::filesystem::path &path);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path &path);
// Every file and folder below dir by its relative path ("/" between names on every system), with its bytes ("<dir>" for a folder),
// hidden names included; empty when dir is not there.
std::map<std::string, std::string> TreeOf(const std::filesystem::path &dir);
// The files and folders below dir, one line each, in name order: "d <path>" for a folder and
// "f <path> <size> <hash of the bytes>" for a file, so that two states can be compared as text
// across processes. Hidden names are included.
std::string DiskSnapshot(const std::filesystem::path &dir);
// A file of the repository's tests/fixtures folder.
std::filesystem::path FixturePath(const std::string &name);
// Each line followed by CR LF.
std::string Crlf(std::initializer_list<std::string_view> lines);
// An aircraft.cfg text (CR LF lines) without its lines first to last (counted from 1), and every
// remaining line that begins with "[fltsim." made "[fltsim.N]", N counting those lines from 0: what
// cutting one section and renumbering leaves of a file whose headers stand alone on their lines.
std::string CutLinesAndRenumber(std::string_view text, int first, int last);

} // namespace skinwell::test
