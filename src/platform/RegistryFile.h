#pragma once
// A Wine prefix's registry file (system.reg, user.reg), read for the few keys the program needs.
// HKEY_LOCAL_MACHINE is a prefix's system.reg, read in the view a 32-bit program sees: in a 64-bit
// prefix (#arch=win64) keys under Software\ are read under Software\Wow6432Node\. HKEY_CURRENT_USER
// is its user.reg, never redirected. Linux only: on Windows the registry is the system's own.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace skinwell {

// One registry file.
class Registry {
public:
    // <WinePrefix()>/system.reg
    static std::filesystem::path DefaultFile();

    // Reads the file once, in pieces, never as a whole. With `keys` (paths relative to the hive,
    // any case) only those keys are read, and whether other keys lie below them: the file's other
    // sections are passed over unparsed, so a large file costs little more than reading it. Asking
    // for a key not listed is a mistake of the caller and throws std::logic_error. Without keys every
    // key is read.
    // A missing or unreadable file, one that is not a registry file, one cut short, and one with a
    // damaged line among the sections read give an empty registry (every key absent), never a failure.
    explicit Registry(const std::filesystem::path &file, Hive hive = Hive::LocalMachine,
                      std::vector<std::string> keys = {});
    static Registry FromText(std::string_view text, Hive hive = Hive::LocalMachine,
                             std::vector<std::string> keys = {});

    // Key paths relative to the hive ("software\microsoft\..."), compared without regard to case.
    bool KeyExists(std::string_view key) const;
    bool ValueExists(std::string_view key, std::string_view valueName) const;
    // A plain or expandable string as stored (escapes decoded, no expansion, up to the first NUL),
    // Windows-1252. nullopt when the key or value is absent; another type throws RegistryError
    // "Invalid data type for '<valueName>'".
    std::optional<std::string> ReadString(std::string_view key, std::string_view valueName) const;

private:
    Registry(Hive hive, std::vector<std::string> keys);
    class Reader;
    class Parser; // the lines of the prolog and of the sections read
    struct Value {
        bool isString = false;
        std::string text;
    };
    using Values = std::map<std::string, Value>;
    // lower-cased key path -> (lower-cased value name -> value)
    std::map<std::string, Values> keys_;
    std::vector<std::string> wanted_; // lower-cased; empty: every key
    bool win64_ = false;
    bool redirect_ = true; // HKLM's 32-bit view
    std::string MapKey(std::string_view key) const;
    const Values *Find(std::string_view key) const;
    void Clear();
};

} // namespace skinwell
