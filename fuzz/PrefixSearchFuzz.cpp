// The search for the user's prefixes over a home whose settings files are arbitrary: a Lutris game
// file, a Bottles bottle.yml and Steam's libraryfolders.vdf, the input's three parts (split at lines
// "%%"; "$HOME" stands for the home's path). The search never fails, and gives only folders that
// Wine has made prefixes of, each once however it is named.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzCheck.h"
#include "platform/WinePrefixes.h"

using namespace skinwell;
namespace fs = std::filesystem;

namespace {

// A home with a few prefixes for the files to name, made once per process.
struct Home {
    fs::path root = fs::temp_directory_path() / ("skinwell-prefix-fuzz-" + std::to_string(::getpid()));
    fs::path home = root / "home";

    Home()
    {
        for (const char *prefix : {"p/A/drive_c", "p/B/drive_c", ".local/share/bottles/bottles/B1/drive_c",
                                   "lib1/steamapps/compatdata/314160/pfx/drive_c", ".steam/steam/steamapps",
                                   ".config/lutris/games"})
            fs::create_directories(home / prefix);
        std::FILE *reg = std::fopen((home / "p/B/system.reg").c_str(), "wb");
        std::fputs("WINE REGISTRY Version 2\n", reg);
        std::fclose(reg);
        fs::create_directory_symlink(home / "p/A", home / "p/A-again");
        ::setenv("HOME", home.c_str(), 1);
        for (const char *name : {"WINEPREFIX", "STEAM_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            ::unsetenv(name);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("skinwell-prefix-fuzz-" + std::to_string(::getpid())), ec);
        });
    }

    void Write(const char *relative, std::string text) const
    {
        for (std::size_t at = text.find("$HOME"); at != std::string::npos; at = text.find("$HOME", at))
            text.replace(at, 5, home.string());
        std::FILE *out = std::fopen((home / relative).c_str(), "wb");
        FUZZ_CHECK(out != nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
};

bool IsPrefix(const fs::path &dir)
{
    std::error_code ec;
    return fs::is_directory(dir, ec) && (fs::exists(dir / "system.reg", ec) || fs::is_directory(dir / "drive_c", ec));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    static const Home home;
    const std::string_view text = fuzz::AsText(data, size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t cut; parts.size() < 2 && (cut = text.find("\n%%\n", start)) != std::string_view::npos;
         start = cut + 4)
        parts.emplace_back(text.substr(start, cut - start));
    parts.emplace_back(text.substr(start));
    parts.resize(3);
    home.Write(".config/lutris/games/game.yml", parts[0]);
    home.Write(".local/share/bottles/bottles/B1/bottle.yml", parts[1]);
    home.Write(".steam/steam/steamapps/libraryfolders.vdf", parts[2]);

    std::set<fs::path> seen;
    for (const fs::path &prefix : FindWinePrefixes()) {
        FUZZ_CHECK(IsPrefix(prefix));
        std::error_code ec;
        const fs::path real = fs::canonical(prefix, ec);
        FUZZ_CHECK(!ec);
        FUZZ_CHECK(seen.insert(real).second);
    }
    return 0;
}
