// Finding the simulator at start over ten prefixes, each with a 30 MB system.reg and a 1 MB
// user.reg, against reading those files once: with one read() pass in this process, and with `cat`.
// The simulator is FSX Steam Edition, recorded only in the last prefix's user.reg, so that every
// file is read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "RatioReport.h"
#include "install/Simulator.h"
#include "platform/Registry.h"
#include "platform/WinePrefixes.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;

namespace {

// Shifting by 20 multiplies by 1,048,576, so these are 31,457,280 and 1,048,576 bytes.
constexpr std::size_t SystemRegSize = 30u << 20;
constexpr std::size_t UserRegSize = 1u << 20;
constexpr int PrefixCount = 10;

// Sections as a Proton prefix is full of: COM classes in both views, with string and dword values,
// and keys with binary data wrapped over several lines.
std::string RegistryText(const char *relativeTo, std::size_t size, bool machine)
{
    // The backslashes are doubled in the file itself, as Wine escapes them, which takes four in a
    // C++ literal. Callers pass relativeTo already doubled.
    std::string text = std::string("WINE REGISTRY Version 2\n;; All keys relative to ") + relativeTo +
                       "\n\n#arch=win64\n\n";
    char line[256];
    // The size is tested before a section is added, so the text ends on a whole section, at or a
    // little past the size asked for. The header counts towards it.
    for (unsigned n = 0; text.size() < size; ++n) {
        // Used by cases 0 and 1 below. With machine set, n = 0 and n = 9 get the Wow6432Node view,
        // while n = 1, 4 and 5 get the plain one.
        const char *view = machine ? (n % 3 == 0 ? "Software\\\\Wow6432Node\\\\Classes" : "Software\\\\Classes")
                                   : (n % 3 == 0 ? "Software\\\\Wine\\\\AppDefaults" : "Control Panel\\\\Desktop");
        // Of four sections in a row, two are COM classes, one holds a dword and a str(2) value,
        // and one holds binary data.
        switch (n % 4) {
        case 0:
        case 1:
            std::snprintf(line, sizeof line,
                          "[%s\\\\CLSID\\\\{%08X-0000-0000-C000-000000000046}\\\\InprocServer32] 1700000000\n"
                          "#time=1da1234567890ab\n@=\"C:\\\\windows\\\\system32\\\\combase.dll\"\n"
                          "\"ThreadingModel\"=\"Both\"\n\n",
                          view, n);
            text += line;
            break;
        case 2:
            std::snprintf(line, sizeof line,
                          "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Setup\\\\%u] 1700000000\n"
                          "#time=1da1234567890ab\n\"Version\"=dword:%08x\n\"Path\"=str(2):\"%%SystemRoot%%\\\\x%u\"\n\n",
                          n, n, n);
            text += line;
            break;
        default:
            std::snprintf(line, sizeof line, "[Software\\\\Microsoft\\\\Cryptography\\\\Blob\\\\%u] 1700000000\n", n);
            text += line;
            text += "\"Data\"=hex:";
            // Ninety-six bytes counting up from n, wrapped after b = 23, 47, 71 and 95. The last
            // wrap leaves a continuation line open, which the closing 00, written without a comma,
            // completes. The mask keeps each byte to two hex digits.
            for (int b = 0; b < 96; ++b) {
                std::snprintf(line, sizeof line, "%02x,", (n + b) & 0xff);
                text += line;
                if (b % 24 == 23)
                    text += "\\\n  ";
            }
            text += "00\n\n";
        }
    }
    return text;
}

// A home with ~/.wine and nine PlayOnLinux prefixes; FSX Steam Edition's folder is known to the
// last one's user.reg only.
struct World {
    // The order of these members matters: home is made inside tmp, and env is built from home.
    test::TempDir tmp;
    fs::path home = tmp.MakeDir("home");
    test::UserEnvironment env{home};
    std::vector<fs::path> files;

    World()
    {
        // Both texts are generated once and written to all ten prefixes, which makes about 310 MiB
        // on disk.
        const std::string machine = RegistryText("REGISTRY\\\\Machine", SystemRegSize, true);
        const std::string user = RegistryText("REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000", UserRegSize, false);
        // Prefix 0 is home/.wine; 1 to 9 become FS1 to FS9 under PlayOnLinux.
        for (int i = 0; i < PrefixCount; ++i) {
            const std::string prefix = i == 0 ? "home/.wine" : "home/.PlayOnLinux/wineprefix/FS" + std::to_string(i);
            files.push_back(tmp.Write(prefix + "/system.reg", machine));
            std::string userText = user;
            // The key goes after the generated sections, so it sits at the very end of the last
            // user.reg. Those sections end with a blank line, so the new header starts on a line
            // of its own.
            if (i == PrefixCount - 1) {
                userText += "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator - Steam Edition\\\\10.0] 1\n"
                            "\"AppPath\"=\"C:\\\\FSX\\\\\"\n";
                tmp.MakeDir(prefix + "/drive_c/FSX");
                tmp.MakeDir(prefix + "/dosdevices");
                // In a Wine prefix the links in dosdevices map drive letters to folders. With this
                // one, C:\FSX leads to the drive_c/FSX folder just made. The target is relative to
                // dosdevices, hence the "../".
                fs::create_directory_symlink("../drive_c", tmp / (prefix + "/dosdevices/c:"));
            }
            files.push_back(tmp.Write(prefix + "/user.reg", userText));
        }
    }
};

World &TheWorld()
{
    static World world;
    return world;
}

void BM_DetectOverTenPrefixes(benchmark::State &state)
{
    // Called before the loop so that writing the files is not timed.
    TheWorld();
    for (auto _ : state) {
        std::vector<fs::path> prefixes = FindWinePrefixes();
        // The registry is built afresh from the prefixes found in each iteration, so no parsed
        // result is carried over from the one before.
        std::optional<DetectedSimulator> found = DetectSimulator(SimulatorRegistry(prefixes));
        // A wrong result must not pass as a fast one: all ten prefixes have to be found, and the
        // simulator recognised as FSX.
        if (prefixes.size() != PrefixCount || !found || found->simulator != Simulator::FSX)
            state.SkipWithError("the world's simulator was not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_DetectOverTenPrefixes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Every file read once, through one buffer, as the detection reads them.
void BM_ReadFilesOnce(benchmark::State &state)
{
    World &world = TheWorld();
    // Allocated once, outside the timed loop. At 256 KiB a full read, a 30 MiB file takes about
    // 120 calls.
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        std::size_t total = 0;
        for (const fs::path &file : world.files) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
                total += static_cast<std::size_t>(n);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFilesOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The command line is put together once, before timing starts; what is timed is the shell, cat and
// its reading of the twenty files. The quotes keep a path with spaces in one piece.
void BM_CatFiles(benchmark::State &state)
{
    World &world = TheWorld();
    // cat writes to /dev/null through a shell redirection of its own.
    std::string command = "cat";
    for (const fs::path &file : world.files)
        command += " '" + file.string() + "'";
    command += " >/dev/null";
    for (auto _ : state) {
        bench::ChildRun run = bench::RunChild({"sh", "-c", command});
        if (run.status != 0)
            state.SkipWithError("cat failed");
    }
}
BENCHMARK(BM_CatFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Homes with many places for prefixes: 20,000 Steam libraries (FSX's prefix in the last one), and
// 10,000 Bottles bottles with 10,000 Lutris games. Each folder met is looked up among those seen
// once, so the search grows with the number of places, not with its square.
struct ManyPlaces {
    test::TempDir tmp;
    fs::path home = tmp.MakeDir("home");
    std::size_t expected = 0;

    explicit ManyPlaces(bool libraries)
    {
        // Creates the parent folders first, since fopen does not.
        auto write = [](const fs::path &file, const std::string &text) {
            fs::create_directories(file.parent_path());
            std::FILE *out = std::fopen(file.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        };
        if (libraries) {
            std::string vdf = "\"libraryfolders\"\n{\n";
            // Each library is an existing folder with a steamapps inside and a numbered entry in
            // the file, so entry 7 has the path home/libs/7.
            for (int i = 0; i < 20000; ++i) {
                const fs::path library = home / "libs" / std::to_string(i);
                fs::create_directories(library / "steamapps");
                vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() +
                       "\"\n\t\t\"label\"\t\t\"\"\n\t}\n";
            }
            write(home / ".local/share/Steam/steamapps/libraryfolders.vdf", vdf + "}\n");
            // Steam keeps a game's Proton prefix in compatdata, under the game's number. Just one
            // library of the 20,000 has such a folder, so the expected count is 1, and being the
            // last listed it is not met until the others have been gone through.
            fs::create_directories(home / "libs/19999/steamapps/compatdata/314160/pfx/drive_c");
            expected = 1;
        } else {
            for (int i = 0; i < 10000; ++i) {
                const fs::path bottle = home / ".local/share/bottles/bottles" / ("B" + std::to_string(i));
                fs::create_directories(bottle / "drive_c");
                write(bottle / "bottle.yml", "Arch: win32\nCustom_Path: false\nName: B\nPath: B" + std::to_string(i) +
                                                 "\nRunner: soda-7.0-9\nWindows: winxp\n");
                // The prefix lies outside the Lutris settings folder and is named by the "prefix:"
                // line of the game's file.
                const fs::path game = home / "Games" / ("G" + std::to_string(i));
                fs::create_directories(game / "drive_c");
                write(home / ".config/lutris/games" / ("g" + std::to_string(i) + ".yml"),
                      "game:\n  arch: win32\n  exe: drive_c/fs9.exe\n  prefix: " + game.string() +
                          "\nsystem: {}\nwine:\n  version: lutris-GE-Proton8-26-x86_64\n");
            }
            // 10,000 bottles and 10,000 games, each with a folder of its own, so none should be
            // merged as a duplicate.
            expected = 20000;
        }
    }
};

void FindPrefixesIn(benchmark::State &state, ManyPlaces &world)
{
    // Set up before the search and kept until the function returns, so that the search sees this
    // world's home and not that of the other benchmarks.
    test::UserEnvironment env{world.home};
    for (auto _ : state) {
        std::vector<fs::path> prefixes = FindWinePrefixes();
        if (prefixes.size() != world.expected)
            state.SkipWithError("the world's prefixes were not found");
        benchmark::DoNotOptimize(prefixes);
    }
}

void BM_FindPrefixesOver20000Libraries(benchmark::State &state)
{
    // The library may call a benchmark function several times while it settles the number of
    // iterations. Being static, the tree of 20,000 folders is made once, and before the timed
    // loop.
    static ManyPlaces world(true);
    FindPrefixesIn(state, world);
}
BENCHMARK(BM_FindPrefixesOver20000Libraries)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FindPrefixesOver10000BottlesAnd10000Games(benchmark::State &state)
{
    static ManyPlaces world(false);
    FindPrefixesIn(state, world);
}
BENCHMARK(BM_FindPrefixesOver10000BottlesAnd10000Games)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// The two searches over many places show up in the reporter's own output; the ratios below cover
// the ten-prefix world, with detection set first against plain reading in this process and then
// against cat.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios over %d prefixes of a %zu MiB system.reg and a %zu MiB user.reg each:\n", PrefixCount,
                SystemRegSize >> 20, UserRegSize >> 20);
    reporter.PrintRatio("detection / one read() pass", "BM_DetectOverTenPrefixes", "BM_ReadFilesOnce");
    reporter.PrintRatio("detection / cat", "BM_DetectOverTenPrefixes", "BM_CatFiles");
    benchmark::Shutdown();
    return 0;
}
