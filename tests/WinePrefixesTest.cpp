// Where the user's prefixes are found: homes built in a temp folder from the Steam, Bottles and
// Lutris fixture files, one case per kind of prefix and their order; damaged files passed over.
#include "platform/WinePrefixes.h"

#include "support/HomeWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <ostream>

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::HomeWorld;

namespace {

const std::string Library = "Games/SteamLibrary"; // the fixtures' second Steam library, below the home
// Proton keeps one prefix per game, in a compatdata folder named after the game's Steam app id.
// This has to match what MakeSteamFsx(Library) builds.
const std::string LibraryPfx = Library + "/steamapps/compatdata/314160/pfx";
// The game in it has its prefix at Games/microsoft-flight-simulator-2004 below the home, so tests
// that copy it also make that prefix.
const std::string LutrisFixture = "lutris/microsoft-flight-simulator-2004-1700000000.yml";

// One home and the prefixes it should yield. The folder of the home is known only once the test
// runs, so `build` gets the world as an argument and `expected` holds relative paths.
struct PrefixCase {
    // Also becomes the end of the test's name, so it must be unique in the suite and made of
    // characters GoogleTest accepts there: no spaces or dashes.
    const char *name;
    std::function<void(HomeWorld &)> build;
    std::vector<std::string> expected; // below the home
};

// Without this, GoogleTest would show a failing parameter as raw bytes.
void PrintTo(const PrefixCase &c, std::ostream *os) { *os << c.name; }

class PrefixKinds : public testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixKinds, AreFoundInTheirOrder)
{
    HomeWorld world;
    GetParam().build(world);
    std::vector<fs::path> expected;
    for (const std::string &relative : GetParam().expected)
        expected.push_back(world / relative);
    // Comparing whole vectors checks the order too, and fails on a prefix that is missing, extra
    // or listed twice.
    EXPECT_EQ(FindWinePrefixes(), expected);
}

// Steam with its root at ~/.local/share/Steam and the library list in `vdf` (a fixture).
void SteamWithLibraryList(HomeWorld &world, const std::string &root, const std::string &vdf)
{
    // The root gets the list but no game prefix of its own, so LibraryPfx can turn up only if the
    // list is found, read and followed.
    world.CopyFixture(vdf, root + "/steamapps/libraryfolders.vdf");
    world.MakeSteamFsx(Library);
}

// Each case starts from a new HomeWorld, so nothing made by one is seen by another. The lambda at
// the end names the tests after the cases.
INSTANTIATE_TEST_SUITE_P(
    Homes, PrefixKinds,
    testing::Values(
        PrefixCase{"Nothing", [](HomeWorld &) {}, {}},
        PrefixCase{"WineInHome", [](HomeWorld &w) { w.MakePrefix(".wine"); }, {".wine"}},
        // A folder that Wine has not made a prefix of does not count.
        PrefixCase{"EmptyWineFolder", [](HomeWorld &w) { w.Write(".wine/readme", ""); }, {}},
        PrefixCase{"WineWithOnlySystemReg", [](HomeWorld &w) { w.CopyFixture("system.reg", ".wine/system.reg"); },
                   {".wine"}},
        PrefixCase{"SteamLibraryListCurrentLayout",
                   [](HomeWorld &w) { SteamWithLibraryList(w, ".local/share/Steam", "steam/libraryfolders.vdf"); },
                   {LibraryPfx}},
        PrefixCase{"SteamLibraryListOldLayout",
                   [](HomeWorld &w) { SteamWithLibraryList(w, ".steam/steam", "steam/libraryfolders-old.vdf"); },
                   {LibraryPfx}},
        PrefixCase{"SteamDebianInstallation",
                   [](HomeWorld &w) {
                       // The same list and library as in the case for ~/.local/share/Steam; only
                       // the root differs, so a failure here points to the place searched and not
                       // to the parsing.
                       SteamWithLibraryList(w, ".steam/debian-installation", "steam/libraryfolders.vdf");
                   },
                   {LibraryPfx}},
        PrefixCase{"FlatpakSteamRoot",
                   [](HomeWorld &w) { w.MakeSteamFsx(".var/app/com.valvesoftware.Steam/.local/share/Steam"); },
                   {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/314160/pfx"}},
        PrefixCase{"OlderFlatpakSteamRoot",
                   [](HomeWorld &w) { w.MakeSteamFsx(".var/app/com.valvesoftware.Steam/data/Steam"); },
                   {".var/app/com.valvesoftware.Steam/data/Steam/steamapps/compatdata/314160/pfx"}},
        PrefixCase{"SnapSteamRoot", [](HomeWorld &w) { w.MakeSteamFsx("snap/steam/common/.local/share/Steam"); },
                   {"snap/steam/common/.local/share/Steam/steamapps/compatdata/314160/pfx"}},
        // Both libraries hold the game's prefix: the one Proton started last wins.
        PrefixCase{"NewestPfxLockWins",
                   [](HomeWorld &w) {
                       // This list names the root as well as the second library, in that order, so
                       // both prefixes are candidates.
                       w.CopyFixture("steam/libraryfolders.vdf", ".local/share/Steam/steamapps/libraryfolders.vdf");
                       w.MakeSteamFsx(".local/share/Steam", -3600);
                       // -60 is later than -3600, so the library wins although the list names it
                       // after the root.
                       w.MakeSteamFsx(Library, -60);
                   },
                   {LibraryPfx}},
        PrefixCase{"NewestPfxLockWinsInTheRoot",
                   [](HomeWorld &w) {
                       // The mirror of the case above with the two times swapped. Together they
                       // show that the time decides, not the place in the list or being the root.
                       w.CopyFixture("steam/libraryfolders.vdf", ".local/share/Steam/steamapps/libraryfolders.vdf");
                       w.MakeSteamFsx(".local/share/Steam", -60);
                       w.MakeSteamFsx(Library, -3600);
                   },
                   {".local/share/Steam/steamapps/compatdata/314160/pfx"}},
        // The usual ~/.steam/steam link to ~/.local/share/Steam is the same root, read once.
        PrefixCase{"SymlinkedRootsCountOnce",
                   [](HomeWorld &w) {
                       SteamWithLibraryList(w, ".local/share/Steam", "steam/libraryfolders.vdf");
                       // create_directory_symlink does not make missing parents, so .steam has to
                       // exist before the links go in.
                       fs::create_directories(w / ".steam");
                       fs::create_directory_symlink(w / ".local/share/Steam", w / ".steam/steam");
                       fs::create_directory_symlink(w / ".local/share/Steam", w / ".steam/root");
                   },
                   {LibraryPfx}},
        // STEAM_DIR names the one root: the default places are not looked at.
        PrefixCase{"SteamDirAlone",
                   [](HomeWorld &w) {
                       // At 60 against -3600 this prefix is the newer one and would win if the
                       // default root were still looked at.
                       w.MakeSteamFsx(".local/share/Steam", 60);
                       w.MakeSteamFsx("Other/Steam", -3600);
                       w.Set("STEAM_DIR", (w / "Other/Steam").string());
                   },
                   {"Other/Steam/steamapps/compatdata/314160/pfx"}},
        PrefixCase{"Bottle",
                   [](HomeWorld &w) {
                       // A bottle needs both the prefix and its bottle.yml: DamagedFiles makes the
                       // same folder without a sound file and expects it not to be listed.
                       w.CopyFixture("bottles/bottle.yml", ".local/share/bottles/bottles/FS2004/bottle.yml");
                       w.MakePrefix(".local/share/bottles/bottles/FS2004");
                   },
                   {".local/share/bottles/bottles/FS2004"}},
        PrefixCase{"BottlesOfTheFlatpakAndCustomPath",
                   [](HomeWorld &w) {
                       const std::string bottles = ".var/app/com.usebottles.bottles/data/bottles/bottles/";
                       // Zulu is made before Alpha but expected after it, so the order follows the
                       // names of the bottle folders. Sorting by the final prefix paths would put
                       // .var first, as "." comes before "P".
                       w.MakePrefix(bottles + "Zulu");
                       w.CopyFixture("bottles/bottle.yml", bottles + "Zulu/bottle.yml");
                       w.MakePrefix("Prefixes/FS9");
                       // With Custom_Path true, the absolute Path is the prefix itself. Alpha's
                       // own folder holds nothing but this file.
                       w.Write(bottles + "Alpha/bottle.yml",
                               "Custom_Path: true\nName: Alpha\nPath: " + (w / "Prefixes/FS9").string() + "\n");
                   },
                   {"Prefixes/FS9", ".var/app/com.usebottles.bottles/data/bottles/bottles/Zulu"}},
        PrefixCase{"BottlesUnderXdgDataHome",
                   [](HomeWorld &w) {
                       w.MakePrefix("data/bottles/bottles/FS2004");
                       w.CopyFixture("bottles/bottle.yml", "data/bottles/bottles/FS2004/bottle.yml");
                       // A complete bottle in the default place, which would be listed if
                       // XDG_DATA_HOME were added to ~/.local/share instead of replacing it.
                       w.MakePrefix(".local/share/bottles/bottles/Ignored");
                       w.CopyFixture("bottles/bottle.yml", ".local/share/bottles/bottles/Ignored/bottle.yml");
                       w.Set("XDG_DATA_HOME", (w / "data").string());
                   },
                   {"data/bottles/bottles/FS2004"}},
        PrefixCase{"LutrisGame",
                   [](HomeWorld &w) {
                       // The prefix comes from the text of the game's file; the name fs2004.yml
                       // plays no part in it.
                       w.CopyFixture(LutrisFixture, ".config/lutris/games/fs2004.yml");
                       w.MakePrefix("Games/microsoft-flight-simulator-2004");
                   },
                   {"Games/microsoft-flight-simulator-2004"}},
        PrefixCase{"LutrisOlderFolderAndXdgConfigHome",
                   [](HomeWorld &w) {
                       w.CopyFixture(LutrisFixture, ".local/share/lutris/games/fs2004.yml");
                       w.MakePrefix("Games/microsoft-flight-simulator-2004");
                       // Expected first although "other.yml" sorts after "fs2004.yml": the folder
                       // under XDG_CONFIG_HOME comes before the older one, whatever the file
                       // names. The older folder is still searched when the variable is set.
                       w.Write("config/lutris/games/other.yml", "game:\n  prefix: " + (w / "Other").string() + "\n");
                       w.MakePrefix("Other");
                       // Laid out like a game's file but without the .yml ending; it must add
                       // nothing to the result.
                       w.Write("config/lutris/games/notes.txt", "game:\n  prefix: /\n");
                       w.Set("XDG_CONFIG_HOME", (w / "config").string());
                   },
                   {"Other", "Games/microsoft-flight-simulator-2004"}},
        PrefixCase{"PlayOnLinuxInNameOrder",
                   [](HomeWorld &w) {
                       // Made in the opposite order to the one expected, so the result cannot
                       // merely follow creation: FS2004 sorts before FSX because "2" comes before
                       // "X". The log beside them is a plain file and gives no entry.
                       w.MakePrefix(".PlayOnLinux/wineprefix/FSX");
                       w.MakePrefix(".PlayOnLinux/wineprefix/FS2004");
                       w.Write(".PlayOnLinux/wineprefix/playonlinux.log", "");
                   },
                   {".PlayOnLinux/wineprefix/FS2004", ".PlayOnLinux/wineprefix/FSX"}},
        // Every kind at once, each in its place; a prefix reached twice is listed where it is
        // first met.
        PrefixCase{"EveryKindInOrder",
                   [](HomeWorld &w) {
                       // The kinds are made roughly from last to first, so the expected order has
                       // to come from the search itself.
                       w.MakePrefix(".PlayOnLinux/wineprefix/FS9");
                       w.CopyFixture(LutrisFixture, ".config/lutris/games/fs2004.yml");
                       w.MakePrefix("Games/microsoft-flight-simulator-2004");
                       w.MakePrefix(".local/share/bottles/bottles/FS2004");
                       w.CopyFixture("bottles/bottle.yml", ".local/share/bottles/bottles/FS2004/bottle.yml");
                       SteamWithLibraryList(w, ".local/share/Steam", "steam/libraryfolders.vdf");
                       w.MakePrefix(".wine");
                       // Names .wine a second time. It sorts before fs2004.yml, yet the Lutris
                       // part of the result starts with the other game, because .wine already
                       // stands at the front.
                       w.Write(".config/lutris/games/again.yml", "game:\n  prefix: " + (w / ".wine").string() + "\n");
                   },
                   {".wine", LibraryPfx, ".local/share/bottles/bottles/FS2004",
                    "Games/microsoft-flight-simulator-2004", ".PlayOnLinux/wineprefix/FS9"}},
        // WINEPREFIX is the user's choice: that prefix alone, even one not made yet.
        PrefixCase{"WineprefixWinsAlone",
                   [](HomeWorld &w) {
                       w.MakePrefix(".wine");
                       w.MakePrefix(".PlayOnLinux/wineprefix/FS9");
                       w.Set("WINEPREFIX", (w / "chosen").string());
                   },
                   {"chosen"}}),
    [](const testing::TestParamInfo<PrefixCase> &info) { return info.param.name; });

// Opening a FIFO for reading normally waits until something opens it for writing, and nothing here
// does. A search that simply opened the file would hang rather than fail.
void MakeFifo(const fs::path &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }
// /dev/zero never ends and reports a size of 0, so neither reading to the end nor checking the
// size beforehand would stop a reader; it has to limit what it reads or refuse anything but a
// regular file.
void LinkToZero(const fs::path &f) { fs::create_symlink("/dev/zero", f); }

// A YAML file of about `size` bytes: "x: [0,0,0,…]" and then whatever `tail` holds.
void WriteZeros(const fs::path &f, std::size_t size, const std::string &tail = "")
{
    std::string text = "x: [0";
    // The loop can overshoot `size` by one byte and the closing text adds two, so eight spare
    // bytes are enough to avoid growing the string again.
    text.reserve(size + tail.size() + 8);
    // Each round adds two bytes to the first five, so the length stays odd. For (1 << 20) + 1 it
    // stops at exactly 1048577, and the closing text makes 1048579, just over 1 MB.
    while (text.size() < size)
        text += ",0";
    // The list is closed before `tail`, so the file is sound YAML and `tail` starts a new key at
    // the top level. What is tested is the size, not broken syntax.
    text += "]\n" + tail;
    std::FILE *out = std::fopen(f.c_str(), "wb");
    // A failed ASSERT returns from this helper only; the calling test goes on and is reported as
    // failed.
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
}

// One damaged settings file and how to make it. When `make` is set it takes precedence and `text`
// is ignored.
struct DamageCase {
    const char *name;
    std::string file; // below the home
    std::string text; // empty: a folder in the file's place, or what `make` makes
    // The default lets most cases leave this out; an empty std::function tests as false.
    std::function<void(const fs::path &)> make = {};
};

void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class DamagedFiles : public testing::TestWithParam<DamageCase> {};

// A file that cannot be read or parsed gives no prefix of its own; everything else is found as
// without it, and nothing fails.
TEST_P(DamagedFiles, ArePassedOver)
{
    HomeWorld world;
    world.MakePrefix(".wine");
    world.MakePrefix(".PlayOnLinux/wineprefix/FS9");
    // This prefix and the FS2004 bottle below are real, but nothing sound leads to them: the
    // library is named by no readable list and the bottle has no usable bottle.yml. They must stay
    // out of the result in every case.
    world.MakeSteamFsx(Library);
    world.MakePrefix(".local/share/bottles/bottles/FS2004");
    world.MakePrefix("Games/microsoft-flight-simulator-2004");
    // Beside each damaged file, a sound one of its kind.
    world.MakePrefix(".local/share/bottles/bottles/Good");
    world.CopyFixture("bottles/bottle.yml", ".local/share/bottles/bottles/Good/bottle.yml");
    // Leads to the prefix in Games, so that one is expected whichever file is damaged.
    world.CopyFixture(LutrisFixture, ".config/lutris/games/good.yml");
    const DamageCase &c = GetParam();
    if (c.make) {
        // mkfifo, symlink and fopen do not make missing parent folders.
        fs::create_directories((world / c.file).parent_path());
        // mkfifo and symlink fail when the name is taken. Removing a file that is not there is no
        // error.
        fs::remove(world / c.file);
        c.make(world / c.file);
    } else if (c.text.empty()) {
        // A folder exists under the expected name, so a check for existence passes and the trouble
        // comes only on reading.
        fs::create_directories(world / c.file);
    } else {
        world.Write(c.file, c.text);
    }

    // Declared outside the macro, because the statement given to ASSERT_NO_THROW runs in a block
    // of its own.
    std::vector<fs::path> found;
    ASSERT_NO_THROW(found = FindWinePrefixes());
    // The same list for every case. Its order matters for BottleCustomPathRelative: were that path
    // accepted, the Games prefix would come with bottle FS2004, ahead of Good, instead of after
    // it.
    EXPECT_EQ(found, (std::vector<fs::path>{world / ".wine", world / ".local/share/bottles/bottles/Good",
                                            world / "Games/microsoft-flight-simulator-2004",
                                            world / ".PlayOnLinux/wineprefix/FS9"}));
}

// LibraryListCutShort keeps this up to five characters into the first "SteamLibrary", so the text
// breaks off in the middle of a name with its blocks still open.
const std::string CurrentList = test::ReadFile(test::FixturePath("steam/libraryfolders.vdf"));

// LibraryListBinary passes its length, 10, because the text contains NUL bytes at which a plain C
// string would end. Its literal is split after \x7f because E is a hex digit and would be taken
// into the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFiles,
    testing::Values(
        DamageCase{"LibraryListCutShort", ".local/share/Steam/steamapps/libraryfolders.vdf",
                   CurrentList.substr(0, CurrentList.find("SteamLibrary") + 5)},
        DamageCase{"LibraryListUnbalanced", ".local/share/Steam/steamapps/libraryfolders.vdf",
                   "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/x\"\n}\n"},
        DamageCase{"LibraryListBinary", ".local/share/Steam/steamapps/libraryfolders.vdf",
                   std::string("\x7f" "ELF\0\0\x01{{\"", 10)},
        DamageCase{"LibraryListIsAFolder", ".local/share/Steam/steamapps/libraryfolders.vdf", ""},
        DamageCase{"BottleYamlBroken", ".local/share/bottles/bottles/FS2004/bottle.yml",
                   "Name: FS2004\nPath: [FS2004\n  Custom_Path: {\n"},
        DamageCase{"BottleCustomPathNotABool", ".local/share/bottles/bottles/FS2004/bottle.yml",
                   "Custom_Path: maybe\nPath: FS2004\n"},
        DamageCase{"BottleYamlIsAList", ".local/share/bottles/bottles/FS2004/bottle.yml", "- a\n- b\n"},
        DamageCase{"BottleYamlIsAFolder", ".local/share/bottles/bottles/FS2004/bottle.yml", ""},
        DamageCase{"BottleCustomPathRelative", ".local/share/bottles/bottles/FS2004/bottle.yml",
                   "Custom_Path: true\nPath: Games/microsoft-flight-simulator-2004\n"},
        DamageCase{"LutrisYamlBroken", ".config/lutris/games/fs2004.yml", "game:\n  prefix: \"/home\n  exe: [\n"},
        DamageCase{"LutrisGameNotAMap", ".config/lutris/games/fs2004.yml", "game: fs2004\n"},
        DamageCase{"LutrisPrefixAList", ".config/lutris/games/fs2004.yml", "game:\n  prefix:\n    - /a\n"},
        DamageCase{"LutrisYamlIsAFolder", ".config/lutris/games/fs2004.yml", ""},
        // What a hostile disk may hold in a settings file's place: neither blocks the search nor
        // is read past the limit for settings files.
        DamageCase{"LibraryListIsAFifo", ".local/share/Steam/steamapps/libraryfolders.vdf", "", MakeFifo},
        DamageCase{"BottleYamlIsAFifo", ".local/share/bottles/bottles/FS2004/bottle.yml", "", MakeFifo},
        DamageCase{"LutrisYamlIsAFifo", ".config/lutris/games/fs2004.yml", "", MakeFifo},
        DamageCase{"BottleYamlLinksToDevZero", ".local/share/bottles/bottles/FS2004/bottle.yml", "", LinkToZero},
        DamageCase{"LutrisYamlLinksToDevZero", ".config/lutris/games/fs2004.yml", "", LinkToZero},
        DamageCase{"LibraryListOf500MB", ".local/share/Steam/steamapps/libraryfolders.vdf", "",
                   [](const fs::path &f) {
                       std::FILE *out = std::fopen(f.c_str(), "wb");
                       // Begins like a real library list, so the first bytes alone give no reason
                       // to turn the file away.
                       std::fputs("\"libraryfolders\" {", out);
                       std::fclose(out);
                       // Growing the file fills it with zero bytes, which most Linux file systems
                       // store as a hole, so the case takes little disk space or time.
                       fs::resize_file(f, std::uintmax_t{500} << 20);
                   }},
        DamageCase{"LutrisYamlOf16MB", ".config/lutris/games/fs2004.yml", "",
                   [](const fs::path &f) { WriteZeros(f, 16 << 20); }},
        DamageCase{"BottleYamlOver1MB", ".local/share/bottles/bottles/FS2004/bottle.yml", "",
                   [](const fs::path &f) { WriteZeros(f, (1 << 20) + 1); }}),
    [](const testing::TestParamInfo<DamageCase> &info) { return info.param.name; });

TEST(LibraryFolderPaths, BothLayoutsOfTheFixtures)
{
    // Read straight from the fixture, not copied into a HomeWorld, so the paths are the
    // /home/pilot ones written in it. The current layout lists Steam's own root as a library too.
    EXPECT_EQ(LibraryFolderPaths(CurrentList),
              (std::vector<std::string>{"/home/pilot/.local/share/Steam", "/home/pilot/Games/SteamLibrary"}));
    // The old layout gives each path directly as the value of a numbered key and leaves the root
    // out.
    EXPECT_EQ(LibraryFolderPaths(test::ReadFile(test::FixturePath("steam/libraryfolders-old.vdf"))),
              (std::vector<std::string>{"/home/pilot/Games/SteamLibrary"}));
}

// "a" { "a" { ... } } nested `depth` deep, inside a library list.
std::string Nested(int depth)
{
    // A valid library comes before the nesting, so a parser that gave up halfway but returned what
    // it had would yield /x. The test expects nothing for a depth of 100.
    std::string text = "\"libraryfolders\" { \"1\" { \"path\" \"/x\" } ";
    for (int i = 0; i < depth; ++i)
        text += "\"a\" { ";
    for (int i = 0; i < depth; ++i)
        text += "} ";
    // Closes the outer block. The braces balance at any depth, so depth is the one reason to
    // refuse the text.
    return text + "}";
}

TEST(LibraryFolderPaths, WhatSteamsTextMayHold)
{
    struct {
        const char *name;
        std::string text;
        std::vector<std::string> paths;
    } const cases[] = {
        {"escapes, comments, unquoted tokens, CR LF",
         "// written by Steam\r\n\"LibraryFolders\"\r\n{\r\n\t\"0\" { path \"/a\\\\b \\\"c\\\"\" } // first\r\n"
         "\t\"1\"\t\"/old\" [$LINUX]\r\n}\r\n",
         {"/a\\b \"c\"", "/old"}},
        {"other keys and blocks", "\"libraryfolders\" { \"contentstatsid\" \"1\" \"x\" { \"path\" \"/no\" } "
                                  "\"2\" { \"label\" \"\" } \"3\" { \"PATH\" \"/yes\" } }",
         {"/yes"}},
        {"another file", "\"AppState\" { \"appid\" \"314160\" }", {}},
        {"empty", "", {}},
        {"key without value", "\"libraryfolders\" { \"1\" }", {}},
        {"value where a key belongs", "\"libraryfolders\" { { } }", {}},
        {"text after the end", "\"libraryfolders\" { \"1\" \"/a\" } }", {}},
        {"nested too deep", Nested(100), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LibraryFolderPaths(c.text), c.paths) << c.name;
}

} // namespace

namespace {

// Many libraries, bottles and games: each is looked up once among those seen, and a settings file
// within the limit is read whatever its nodes, without building them.
TEST(FindWinePrefixes, ManyLibrariesBottlesAndGames)
{
    HomeWorld world;
    // The list will name 6000 paths for 3000 folders, so a search that compared each library with
    // all those before it would show in the running time.
    constexpr int Libraries = 3000, Bottles = 100;
    std::string vdf = "\"libraryfolders\"\n{\n";
    for (int i = 0; i < Libraries; ++i) {
        const std::string library = "libs/" + std::to_string(i);
        fs::create_directories(world / library);
        vdf += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + (world / library).string() + "\"\n\t}\n";
    }
    // The same folders again, under other names.
    fs::create_directory_symlink(world / "libs", world / "again");
    // Numbered from 3000 to 5999 so that no key repeats, and in the old layout, which may be mixed
    // with the current one in the same list.
    for (int i = 0; i < Libraries; ++i)
        vdf += "\t\"" + std::to_string(Libraries + i) + "\"\t\"" + (world / "again" / std::to_string(i)).string() + "\"\n";
    world.Write(".local/share/Steam/steamapps/libraryfolders.vdf", vdf + "}\n");
    // Only the last library holds the game, so the search has to get through all the others. It is
    // reached again through the link, but expected once, under libs, where it is met first.
    const fs::path pfx = world.MakeSteamFsx("libs/" + std::to_string(Libraries - 1));
    for (int i = 0; i < Bottles; ++i) {
        // Adding 1000 gives all numbers four digits, so name order is number order: B1000 to
        // B1099. Without it, B10 would sort before B2.
        const std::string bottle = ".local/share/bottles/bottles/B" + std::to_string(1000 + i);
        world.MakePrefix(bottle);
        // With Custom_Path false the bottle's own folder is the prefix. Path is B in every file
        // and matches none of the folder names, so using it would find nothing.
        world.Write(bottle + "/bottle.yml", "Custom_Path: false\nPath: B\n");
    }
    const fs::path game = world.MakePrefix("Games/fs9");
    fs::create_directories(world / ".config/lutris/games");
    // 900 << 10 is 921600 bytes, below the 1 MB that DamagedFiles has refused. The prefix stands
    // after the long list, so it is found only if the whole file is read.
    WriteZeros(world / ".config/lutris/games/fs9.yml", 900 << 10, "game:\n  prefix: " + game.string() + "\n");

    const std::vector<fs::path> found = FindWinePrefixes();
    // One Steam prefix, 100 bottles and one game make 102; this home has no .wine to come first.
    // It is an ASSERT because the lines below index into the result.
    ASSERT_EQ(found.size(), std::size_t{1 + Bottles + 1});
    EXPECT_EQ(found.front(), pfx);
    EXPECT_EQ(found[1], world / ".local/share/bottles/bottles/B1000");
    EXPECT_EQ(found.back(), game);
}

} // namespace
