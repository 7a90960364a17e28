// The simulator choice on real system.reg files: detection at start, the lookup for one
// simulator, and the aircraft folder built from the install path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "install/Simulator.h"
#include "platform/Registry.h"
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

} // namespace
} // namespace skinwell
