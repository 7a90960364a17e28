#pragma once
// Read-only HKEY_LOCAL_MACHINE lookups in the Wine prefix's system.reg, in the view a 32-bit
// program sees: in a 64-bit prefix (#arch=win64) keys under Software\ are read under
// Software\Wow6432Node\.
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace skinwell {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    // <WinePrefix()>/system.reg
    static std::filesystem::path DefaultFile();

    // Reads the file once; a missing, unreadable or malformed file gives an empty registry
    // (every key absent), never a failure.
    explicit Registry(const std::filesystem::path &systemReg);
    static Registry FromText(std::string_view text);

    // Key paths relative to HKLM ("software\microsoft\..."), compared without regard to case.
    bool KeyExists(std::string_view key) const;
    bool ValueExists(std::string_view key, std::string_view valueName) const;
    // A plain or expandable string as stored (escapes decoded, no expansion, up to the first NUL),
    // Windows-1252. nullopt when the key or value is absent; another type throws RegistryError
    // "Invalid data type for '<valueName>'".
    std::optional<std::string> ReadString(std::string_view key, std::string_view valueName) const;

private:
    Registry() = default;
    struct Value {
        bool isString = false;
        std::string text;
    };
    // lower-cased key path -> (lower-cased value name -> value)
    std::map<std::string, std::map<std::string, Value>> keys_;
    bool win64_ = false;
    std::string MapKey(std::string_view key) const;
    void Parse(std::string_view text);
};

} // namespace skinwell
