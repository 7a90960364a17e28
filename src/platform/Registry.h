#pragma once
// Read-only registry lookups: open an existing key, ask for a value, read it as a string.
// HKEY_LOCAL_MACHINE is read in the view a 32-bit program sees (on 64-bit Windows the redirected
// view, under Software\Wow6432Node\), HKEY_CURRENT_USER as it is. Nothing is ever written.
//
// On Windows this is the system's own registry, opened read-only (RegistryWin.cpp). On Linux the
// simulators live in Wine prefixes, and each prefix's system.reg and user.reg are a registry of
// their own (RegistryFile.h): a view reads several prefixes as one (RegistryUnix.cpp).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

// A value that exists but is no string: "Invalid data type for '<valueName>'".
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Hive { LocalMachine, CurrentUser };

// What a view read, and the index of the registry (the prefix) it came from.
struct RegistryString {
    std::string text;
    std::size_t prefix = 0;
};

// The registries the program reads when it is not told which: on Linux the user's Wine prefixes
// (FindWinePrefixes); on Windows none is named, the system's own registry is the one.
std::vector<std::filesystem::path> DefaultRegistryPrefixes();

// The registries of several prefixes read as one, in the prefixes' order: a key exists when any
// prefix has it, and a value is read from the first prefix whose key holds that value. On Windows
// the view is the system's registry alone, whatever prefixes are given: it has one prefix, the
// empty path. Key paths are relative to the hive ("software\microsoft\..."), compared without
// regard to case; strings are program strings (the ANSI code page, Windows-1252).
class RegistryView {
public:
    struct Keys {
        std::vector<std::string> machine; // the keys looked up under HKEY_LOCAL_MACHINE
        std::vector<std::string> user;    // and under HKEY_CURRENT_USER
    };
    // Linux: each prefix's file is read the first time a lookup needs it, for the keys given here
    // (asking for another key is a mistake of the caller). Windows: a key is opened when it is
    // looked up, and closed again.
    RegistryView(std::vector<std::filesystem::path> prefixes, Keys keys);
    ~RegistryView();
    RegistryView(RegistryView &&) noexcept;
    RegistryView &operator=(RegistryView &&) noexcept;

    const std::vector<std::filesystem::path> &Prefixes() const;

    // A key that does not exist or cannot be opened for any reason counts as absent.
    bool KeyExists(Hive hive, std::string_view key) const;
    // A plain or expandable string as stored (no expansion, up to the first NUL; no data reads as
    // the empty string), from the first prefix whose key holds the value. nullopt when no key
    // holds it; another type throws RegistryError.
    std::optional<RegistryString> ReadString(Hive hive, std::string_view key, std::string_view valueName) const;

    // The same in one prefix's registry alone.
    bool ValueExistsIn(Hive hive, std::size_t prefix, std::string_view key, std::string_view valueName) const;
    std::optional<std::string> ReadStringIn(Hive hive, std::size_t prefix, std::string_view key,
                                            std::string_view valueName) const;

    // Whether a Windows path that a prefix's registry gave names a folder of that system: on
    // Linux with the drive letters of that prefix, on Windows the system's own path.
    bool FolderExistsIn(std::size_t prefix, const std::string &path) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// From now on the drive letters of program paths name the drives of the system whose registry
// gave a path: on Linux those of that Wine prefix (the empty path: none), on Windows the
// system's own, so nothing changes there.
void UseDrivesOf(const std::filesystem::path &prefix);

} // namespace skinwell
