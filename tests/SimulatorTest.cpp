// The simulator choice on real system.reg files: detection at start, the lookup for one
// simulator, and the aircraft folder built from the install path.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>
#include <string>

#include "install/Simulator.h"
#include "platform/Registry.h"
#include "platform/WinPath.h"
#include "support/HomeWorld.h"
#include "support/TempDir.h"

namespace skinwell {
namespace {

using test::TempDir;

const std::string Header = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
const std::string Fs9Section =
    "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\9.0] 1797742316\n";
const std::string FsxSection =
    "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0] 1797742317\n";

// A 64-bit prefix holding the given sections.
std::string Win64(const std::string &sections) { return Header + "#arch=win64\n\n" + sections; }

// The registry of a prefix <dir>/<name> whose system.reg holds the text.
RegistryView PrefixWith(const TempDir &dir, const std::string &name, const std::string &systemReg)
{
    dir.Write(name + "/system.reg", systemReg);
    return SimulatorRegistry({dir / name});
}

std::optional<std::string> PathOf(const std::optional<InstallPathFound> &found)
{
    if (!found)
        return std::nullopt;
    return found->installPath;
}

struct DetectCase {
    const char *name;
    std::string systemReg;
    std::optional<Simulator> simulator; // nullopt: nothing detected
    std::string installPath;
};

class DetectTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectTest, FindsTheSimulatorAsAtStart)
{
    const DetectCase &c = GetParam();
    TempDir dir;
    RegistryView registry = PrefixWith(dir, "prefix", c.systemReg);
    std::optional<DetectedSimulator> found = DetectSimulator(registry);
    ASSERT_EQ(found.has_value(), c.simulator.has_value());
    if (found) {
        EXPECT_EQ(found->simulator, *c.simulator);
        EXPECT_EQ(found->installPath, c.installPath);
        EXPECT_EQ(found->prefix, dir / "prefix");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Registry, DetectTest,
    testing::Values(
        DetectCase{"NoFile", "", std::nullopt, ""},
        DetectCase{"NoSimulator", test::SystemRegText(std::nullopt, std::nullopt), std::nullopt, ""},
        DetectCase{"Fs9Only", test::SystemRegText("C:\\FS9", std::nullopt), Simulator::FS9, "C:\\FS9"},
        DetectCase{"FsxOnly", test::SystemRegText(std::nullopt, "D:\\Games\\FSX\\"), Simulator::FSX,
                   "D:\\Games\\FSX\\"},
        DetectCase{"BothGiveFs9", test::SystemRegText("C:\\FS9", "C:\\FSX"), Simulator::FS9, "C:\\FS9"},
        // The FS9 key without its value stops the search: FSX is not looked at.
        DetectCase{"Fs9KeyWithoutPathHidesFsx",
                   Win64(Fs9Section + "\"Version\"=\"9.1\"\n\n" + FsxSection + "\"SetupPath\"=\"C:\\\\FSX\"\n"),
                   std::nullopt, ""},
        // A 32-bit prefix keeps the keys where they are.
        DetectCase{"Win32Prefix",
                   Header + "#arch=win32\n\n"
                            "[Software\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0] 1\n"
                            "\"SetupPath\"=\"C:\\\\Program Files\\\\FSX\"\n",
                   Simulator::FSX, "C:\\Program Files\\FSX"},
        // An expandable string is taken as stored, and a value without data is an empty path.
        DetectCase{"ExpandableNotExpanded", Win64(Fs9Section + "\"EXE Path\"=str(2):\"%ProgramFiles%\\\\FS9\"\n"),
                   Simulator::FS9, "%ProgramFiles%\\FS9"},
        DetectCase{"EmptyValue", Win64(FsxSection + "\"SetupPath\"=\"\"\n"), Simulator::FSX, ""},
        // Wine writes other characters as escapes; the path comes out in Windows-1252.
        DetectCase{"NonAsciiPath", Win64(FsxSection + "\"SetupPath\"=\"C:\\\\Spiele\\\\Fl\\xfcgel\"\n"),
                   Simulator::FSX, "C:\\Spiele\\Fl\xfcgel"}),
    [](const testing::TestParamInfo<DetectCase> &info) { return info.param.name; });

TEST(Detect, TheRepositorysSampleRegistryGivesFs9)
{
    RegistryView registry = SimulatorRegistry({test::FixturePath("")});
    std::optional<DetectedSimulator> found = DetectSimulator(registry);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->simulator, Simulator::FS9);
    EXPECT_EQ(found->installPath, "C:\\Program Files (x86)\\Microsoft Games\\Flight Simulator 9");
}

struct WrongTypeCase {
    const char *name;
    std::string systemReg;
    const char *message;
};

class WrongTypeTest : public testing::TestWithParam<WrongTypeCase> {};

TEST_P(WrongTypeTest, FailsWithTheValuesName)
{
    const WrongTypeCase &c = GetParam();
    TempDir dir;
    RegistryView registry = PrefixWith(dir, "prefix", c.systemReg);
    try {
        DetectSimulator(registry);
        FAIL() << "no failure";
    } catch (const RegistryError &e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Registry, WrongTypeTest,
    testing::Values(WrongTypeCase{"Fs9Dword", Win64(Fs9Section + "\"exe path\"=dword:00000001\n"),
                                  "Invalid data type for 'exe path'"},
                    WrongTypeCase{"FsxBinary", Win64(FsxSection + "\"SetupPath\"=hex:43,3a\n"),
                                  "Invalid data type for 'SetupPath'"}),
    [](const testing::TestParamInfo<WrongTypeCase> &info) { return info.param.name; });

TEST(Lookup, ReadsTheChosenSimulatorsKeyOnly)
{
    TempDir dir;
    RegistryView both = PrefixWith(dir, "both", test::SystemRegText("C:\\FS9", "C:\\FSX\\"));
    EXPECT_EQ(PathOf(LookupInstallPath(both, Simulator::FS9)), "C:\\FS9");
    EXPECT_EQ(PathOf(LookupInstallPath(both, Simulator::FSX)), "C:\\FSX\\");
    EXPECT_EQ(PathOf(LookupInstallPath(both, Simulator::None)), std::nullopt);
    EXPECT_EQ(LookupInstallPath(both, Simulator::FSX)->prefix, dir / "both");

    RegistryView fs9Only = PrefixWith(dir, "fs9", test::SystemRegText("C:\\FS9", std::nullopt));
    EXPECT_EQ(PathOf(LookupInstallPath(fs9Only, Simulator::FSX)), std::nullopt);

    // Unlike detection, the FSX lookup does not care about an FS9 key without its value.
    RegistryView keyOnly = PrefixWith(dir, "key", Win64(Fs9Section + "\"Version\"=\"9.1\"\n\n" + FsxSection +
                                                        "\"SetupPath\"=\"C:\\\\FSX\"\n"));
    EXPECT_EQ(PathOf(LookupInstallPath(keyOnly, Simulator::FS9)), std::nullopt);
    EXPECT_EQ(PathOf(LookupInstallPath(keyOnly, Simulator::FSX)), "C:\\FSX");

    RegistryView wrong = PrefixWith(dir, "wrong", Win64(FsxSection + "\"SetupPath\"=dword:00000002\n"));
    EXPECT_THROW(LookupInstallPath(wrong, Simulator::FSX), RegistryError);
}

TEST(AircraftRoot, IsThePathAndTheSimulatorsFolder)
{
    struct {
        Simulator simulator;
        const char *path;
        const char *root;
    } const cases[] = {
        {Simulator::FS9, "C:\\FS9", "C:\\FS9\\Aircraft\\"},
        {Simulator::FSX, "C:\\FSX", "C:\\FSX\\SimObjects\\Airplanes\\"},
        // Plain concatenation: nothing trimmed, no separator added or removed.
        {Simulator::FSX, "C:\\FSX\\", "C:\\FSX\\\\SimObjects\\Airplanes\\"},
        {Simulator::FS9, "", "\\Aircraft\\"},
        {Simulator::FS9, " C:\\FS9 ", " C:\\FS9 \\Aircraft\\"},
        {Simulator::None, "C:\\FS9", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AircraftRoot(c.simulator, c.path), c.root) << c.path;
}

// Prefixes below a home: FS9 and FSX in different ones, FSX Steam Edition known only to the
// current user, as a Z: path or a C: path of its own prefix.
struct Prefixes {
    test::HomeWorld home;
    std::vector<std::filesystem::path> dirs;

    std::filesystem::path Add(const std::string &name, const std::string &systemReg, const std::string &userReg)
    {
        std::filesystem::path dir = home.MakePrefix(name);
        if (!systemReg.empty())
            home.Write(name + "/system.reg", systemReg);
        if (!userReg.empty())
            home.Write(name + "/user.reg", userReg);
        dirs.push_back(dir);
        return dir;
    }
    // A folder of this machine as a Z: path.
    std::string Folder(const std::string &relative) const
    {
        std::filesystem::create_directories(home / relative);
        return test::HomeWorld::ZPath(home / relative);
    }
};

TEST(SimulatorPrefixes, Fs9AndFsxSteamEditionInPrefixesOfTheirOwn)
{
    Prefixes p;
    const std::string fsx = p.Folder("SteamLibrary/steamapps/common/FSX") + "\\";
    p.Add("wine", test::SystemRegText("C:\\FS9", std::nullopt), "");
    const std::filesystem::path proton = p.Add("pfx", "", test::UserRegText(fsx, std::nullopt));
    const RegistryView registry = SimulatorRegistry(p.dirs);

    std::optional<DetectedSimulator> found = DetectSimulator(registry);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->simulator, Simulator::FS9);
    EXPECT_EQ(found->prefix, p.dirs[0]);
    std::optional<InstallPathFound> steam = LookupInstallPath(registry, Simulator::FSX);
    ASSERT_TRUE(steam);
    EXPECT_EQ(steam->installPath, fsx);
    EXPECT_EQ(steam->prefix, proton);

    // Without FS9 anywhere, the start finds FSX Steam Edition.
    const RegistryView protonOnly = SimulatorRegistry({proton});
    found = DetectSimulator(protonOnly);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->simulator, Simulator::FSX);
    EXPECT_EQ(found->installPath, fsx);
}

struct FallbackCase {
    const char *name;
    // Per prefix: system.reg's FSX SetupPath, user.reg's Steam Edition AppPath and FSX AppPath;
    // "@x" stands for the folder x below the home as a Z: path (made), "C:x" for C:\x (folder made
    // in that prefix's drive_c), anything else as written.
    std::vector<std::array<std::optional<std::string>, 3>> prefixes;
    std::optional<std::string> expected; // the same notation; nullopt: FSX not found
    std::size_t answering = 0;
};

void PrintTo(const FallbackCase &c, std::ostream *os) { *os << c.name; }

class FsxFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(FsxFallback, CountsOnlyWhereItsFolderIs)
{
    const FallbackCase &c = GetParam();
    Prefixes p;
    auto windows = [&p](const std::optional<std::string> &where,
                        const std::string &prefix) -> std::optional<std::string> {
        if (!where)
            return std::nullopt;
        if (where->rfind("@", 0) == 0)
            return p.Folder(where->substr(1));
        if (where->rfind("C:", 0) == 0) {
            std::filesystem::create_directories(p.home / (prefix + "/drive_c/" + where->substr(2)));
            return "C:\\" + where->substr(2);
        }
        return *where;
    };
    std::optional<std::string> expected;
    for (std::size_t i = 0; i < c.prefixes.size(); ++i) {
        const std::string name = "p" + std::to_string(i);
        const auto &[setup, steam, fsx] = c.prefixes[i];
        p.Add(name, test::SystemRegText(std::nullopt, windows(setup, name)),
              test::UserRegText(windows(steam, name), windows(fsx, name)));
        if (i == c.answering && c.expected)
            expected = c.expected->rfind("@", 0) == 0 ? p.Folder(c.expected->substr(1))
                       : c.expected->rfind("C:", 0) == 0 ? "C:\\" + c.expected->substr(2)
                                                         : *c.expected;
    }
    const std::filesystem::path before = DrivePrefix();
    std::optional<InstallPathFound> found = LookupInstallPath(SimulatorRegistry(p.dirs), Simulator::FSX);
    EXPECT_EQ(DrivePrefix(), before); // looking does not choose
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (found) {
        EXPECT_EQ(found->installPath, *expected);
        EXPECT_EQ(found->prefix, p.dirs[c.answering]);
    }
}

const std::optional<std::string> None;
const std::string Gone = "Z:\\nowhere\\FSX";

INSTANTIATE_TEST_SUITE_P(
    Registry, FsxFallback,
    testing::Values(
        FallbackCase{"SteamEditionZPath", {{None, "@Steam/FSX", None}}, "@Steam/FSX", 0},
        FallbackCase{"SteamEditionCPathOfItsOwnPrefix", {{None, None, None}, {None, "C:FSX", None}}, "C:FSX", 1},
        FallbackCase{"MissingFolderDoesNotCount", {{None, Gone, None}}, None, 0},
        FallbackCase{"MissingFolderGivesWayToTheNextPrefix", {{None, Gone, None}, {None, "@Steam/FSX", None}},
                     "@Steam/FSX", 1},
        FallbackCase{"EmptyPathDoesNotCount", {{None, "", None}}, None, 0},
        // HKLM's SetupPath is read as ever, its folder there or not, before any HKCU key.
        FallbackCase{"MachineKeyWinsOverTheUsersKeys", {{None, "@Steam/FSX", None}, {Gone, None, None}}, Gone, 1},
        // FSX Steam Edition's key in any prefix before FSX's own key for the user.
        FallbackCase{"SteamEditionBeforeFsxOfTheUser", {{None, None, "@Boxed/FSX"}, {None, "@Steam/FSX", None}},
                     "@Steam/FSX", 1},
        FallbackCase{"FsxOfTheUser", {{None, Gone, "@Boxed/FSX"}}, "@Boxed/FSX", 0}),
    [](const testing::TestParamInfo<FallbackCase> &info) { return info.param.name; });

// C: of one prefix is not C: of another: the folder counts only in the prefix whose key names it.
TEST(SimulatorPrefixes, CPathOfAnotherPrefixDoesNotCount)
{
    Prefixes p;
    p.Add("wine", "", "");
    std::filesystem::create_directories(p.home / "wine/drive_c/FSX");
    p.Add("pfx", "", test::UserRegText("C:\\FSX", std::nullopt));
    EXPECT_EQ(LookupInstallPath(SimulatorRegistry(p.dirs), Simulator::FSX), std::nullopt);
    std::filesystem::create_directories(p.home / "pfx/drive_c/fsx");
    EXPECT_EQ(PathOf(LookupInstallPath(SimulatorRegistry(p.dirs), Simulator::FSX)), "C:\\FSX");
}

TEST(SimulatorPrefixes, UsersValueOfTheWrongTypeFails)
{
    Prefixes p;
    p.Add("p0", "", "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Microsoft Games\\\\"
                    "Flight Simulator - Steam Edition\\\\10.0] 1\n\"AppPath\"=dword:00000001\n");
    try {
        LookupInstallPath(SimulatorRegistry(p.dirs), Simulator::FSX);
        FAIL() << "no failure";
    } catch (const RegistryError &e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'AppPath'");
    }
}

// A registry that cannot be read is passed over; the next prefix answers.
TEST(SimulatorPrefixes, DamagedRegistriesArePassedOver)
{
    Prefixes p;
    const std::string steam = p.Folder("Steam/FSX");
    const std::string user = test::UserRegText(steam, std::nullopt);
    const std::string machine = test::SystemRegText("C:\\FS9", "C:\\FSX");
    p.Add("cut", machine.substr(0, machine.size() - 3), user.substr(0, user.size() - 2));
    p.Add("binary", std::string("WINE REGISTRY Version 2\n\0\x01\x02[", 29), std::string(64, '\0'));
    p.home.Write("folders/system.reg/x", "");
    p.home.Write("folders/user.reg/x", "");
    p.dirs.push_back(p.home / "folders");
    p.Add("good", test::SystemRegText(std::nullopt, std::nullopt), user);
    std::optional<DetectedSimulator> found = DetectSimulator(SimulatorRegistry(p.dirs));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->simulator, Simulator::FSX);
    EXPECT_EQ(found->installPath, steam);
    EXPECT_EQ(found->prefix, p.home / "good");
}

} // namespace
} // namespace skinwell
