#pragma once
// Test support: a user's home in a temp folder, with Wine prefixes where Linux users have them,
// built from copies of the fixture files, and the environment pointing at it while it lives.
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace skinwell::test {

class HomeWorld {
public:
    HomeWorld();

    const std::filesystem::path &Home() const { return home_; }
    std::filesystem::path operator/(const std::string &relative) const { return home_ / relative; }
    // WINEPREFIX, STEAM_DIR, XDG_DATA_HOME or XDG_CONFIG_HOME for the world's lifetime.
    void Set(const std::string &name, const std::string &value) { env_.Set(name, value); }

    // A prefix below the home: drive_c, dosdevices/c: -> ../drive_c and z: -> / as Wine and Proton
    // make them. Gives its path.
    std::filesystem::path MakePrefix(const std::string &relative) const;
    // Writes a file below the home, creating the folders on the way.
    std::filesystem::path Write(const std::string &relative, std::string_view bytes) const;
    // A fixture file copied below the home with the fixtures' home, /home/pilot (also written as
    // a Windows path, Z:\\home\\pilot in a registry file), made this home.
    std::filesystem::path CopyFixture(const std::string &fixture, const std::string &relative) const;
    // The Windows form of a path of this machine: "Z:\" and the path with "\" separators.
    static std::string ZPath(const std::filesystem::path &path);

    // A Steam library at `library` (relative to the home) holding FSX Steam Edition's Proton
    // prefix, its pfx.lock given the time `lockTime` seconds from now (none when 0). Gives the pfx.
    std::filesystem::path MakeSteamFsx(const std::string &library, int lockTime = 0) const;

private:
    TempDir tmp_;
    std::filesystem::path home_;
    UserEnvironment env_;
};

} // namespace skinwell::test
