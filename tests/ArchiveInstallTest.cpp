// The install run of a downloaded archive without the window: its packages installed together,
// or none of them with the failure's text; an archive that cannot be used empties temp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "aircraftcfg/FltsimRemoval.h"
#include "install/ArchiveInstall.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

// The installerinfo.txt of one package. The product is given without its prefix: "Jet" is
// installed to the folder ZVR_Jet.
std::string Descriptor(const std::string &livery, const std::string &product)
{
    return Crlf({"[fltsim.xx]", "title=Jet " + livery, "texture=" + livery, "ui_variation=" + livery,
                 "productfolder=" + product});
}

// The aircraft before each run. Its one livery takes number 0, so the first one installed becomes
// [fltsim.1]. It has no ui_variation, which keeps it out of what ListUiVariations returns.
const std::string Config = Crlf({"[fltsim.0]", "title=Jet House", "texture=House", "", "[General]"});

// Each test gets its own simulator tree, with one aircraft, and its own work folder. Members are
// built from top to bottom and destroyed in reverse, so whatever uses dir, prefix or work has to
// be declared below it.
class ArchiveInstallTest : public ::testing::Test {
protected:
    TempDir dir;
    WinePrefix prefix{dir / "prefix"};
    fs::path work = dir.MakeDir("work");
    WorkingDirGuard cwd{work};
    fs::path temp = dir.MakeDir("work/temp");
    fs::path product = prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Jet";
    PackageState state;

    void SetUp() override { dir.Write("prefix/drive_c/FS9/Aircraft/ZVR_Jet/aircraft.cfg", Config); }

    // Turns the outcome into text that a test can compare: empty for success, otherwise the
    // message of the exception.
    std::string Run(const std::string &archiveName)
    {
        try {
            InstallDownloadedArchive(work.string(), archiveName, Simulator::FS9, prefix.OnDriveC("C:\\FS9"), state);
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(ArchiveInstallTest, InstallsEveryPackageOfTheArchive)
{
    ZipMaker()
        .File("P1/installerinfo.txt", Descriptor("Red", "Jet"))
        .File("P1/texture.Red/a.bmp", "red")
        .File("P2/installerinfo.txt", Descriptor("Blue", "Jet"))
        .File("P2/texture.Blue/a.bmp", "blue")
        .Write(temp / "pack.zip");
    EXPECT_EQ(Run("pack.zip"), "");
    const std::string config = ReadFile(product / "aircraft.cfg");
    // The number and the title are matched across the line break, so this also proves the order:
    // P1 gets 1 and P2 gets 2.
    EXPECT_NE(config.find("[fltsim.1]\r\ntitle=Jet Red"), std::string::npos) << config;
    EXPECT_NE(config.find("[fltsim.2]\r\ntitle=Jet Blue"), std::string::npos) << config;
    EXPECT_EQ(ReadFile(product / "texture.Red" / "a.bmp"), "red");
    EXPECT_EQ(ReadFile(product / "texture.Blue" / "a.bmp"), "blue");
    EXPECT_TRUE(fs::exists(temp / "pack.zip")) << "temp is the caller's to empty";
}

// One package that cannot be installed takes the others back; temp stays for a look.
TEST_F(ArchiveInstallTest, APackageThatFailsInstallsNone)
{
    ZipMaker()
        .File("P1/installerinfo.txt", Descriptor("Red", "Jet"))
        .File("P1/texture.Red/a.bmp", "red")
        .File("P2/installerinfo.txt", Descriptor("Blue", "Missing"))
        .File("P2/texture.Blue/a.bmp", "blue")
        .Write(temp / "pack.zip");
    // The message names the folder as a Windows path on drive C, not as the native path the test
    // itself works with.
    EXPECT_EQ(Run("pack.zip"), "ZVR_Missing is not installed in FS9: \"" + prefix.OnDriveC("C:\\FS9\\Aircraft\\ZVR_Missing") +
                                   "\" does not exist.");
    // Comparing the whole tree shows both that no texture folder of P1 is left and that
    // aircraft.cfg has its old bytes again.
    EXPECT_EQ(TreeOf(product), (std::map<std::string, std::string>{{"aircraft.cfg", Config}}));
    EXPECT_TRUE(fs::exists(temp / "P1" / "installerinfo.txt"));
}

// The archive is one livery: when the aircraft has one of its packages already, the whole archive
// is refused with nothing written and temp emptied. Its own packages may share a folder (a wheel
// and a float variant), and are installed together.
TEST_F(ArchiveInstallTest, AnArchiveWithAPackageInstalledAlreadyIsRefusedWhole)
{
    // P1 alone could be installed. P2's "house" differs from the House of Config only in case and
    // still counts as the same livery, so the message points to [fltsim.0].
    ZipMaker()
        .File("P1/installerinfo.txt", Descriptor("Red", "Jet"))
        .File("P1/texture.Red/a.bmp", "red")
        .File("P2/installerinfo.txt", Descriptor("house", "Jet"))
        .File("P2/texture.house/a.bmp", "house")
        .Write(temp / "pack.zip");
    // All of drive C is compared, so a file written outside the aircraft's folder would show up
    // too.
    const std::map<std::string, std::string> before = TreeOf(prefix.DriveC());
    EXPECT_EQ(Run("pack.zip"), "\"Jet house\" is already installed in ZVR_Jet ([fltsim.0]).");
    EXPECT_EQ(TreeOf(prefix.DriveC()), before);
    EXPECT_TRUE(fs::is_empty(temp));

    // Both packages bring texture.Red with the same a.bmp but have different titles and
    // variations, so they do not count as duplicates of each other.
    ZipMaker()
        .File("P1/installerinfo.txt", Descriptor("Red", "Jet"))
        .File("P1/texture.Red/a.bmp", "red")
        .File("P2/installerinfo.txt", Crlf({"[fltsim.xx]", "title=Jet Red floats", "texture=Red",
                                            "ui_variation=Red floats", "productfolder=Jet"}))
        .File("P2/texture.Red/a.bmp", "red")
        .Write(temp / "pack.zip");
    EXPECT_EQ(Run("pack.zip"), "");
    EXPECT_EQ(ListUiVariations(ReadFile(product / "aircraft.cfg")), (std::vector<std::string>{"Red", "Red floats"}));
}

// An archive that gives nothing to install: make writes it to the path it is handed, and failure
// is the whole message expected from Run.
struct UnusableCase {
    const char *name;
    std::function<void(const fs::path &)> make;
    const char *failure;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UnusableCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const UnusableCase &c, std::ostream *os) { *os << c.name; }

class UnusableArchive : public ArchiveInstallTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableArchive, FailsWithItsTextAndEmptiesTemp)
{
    GetParam().make(temp / "pack.zip");
    EXPECT_EQ(Run("pack.zip"), GetParam().failure);
    // Checked apart from is_empty, which throws on a missing path and is also true for an empty
    // file: the folder itself has to stay.
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(TreeOf(product), (std::map<std::string, std::string>{{"aircraft.cfg", Config}}));
}

// NoZip cannot be read as an archive at all, while NoPackage is a sound zip without an
// installerinfo.txt. The names become part of the test names, so they have to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Archives, UnusableArchive,
    ::testing::Values(UnusableCase{"NoZip", [](const fs::path &zip) { std::ofstream(zip) << "not a zip"; },
                                   "The downloaded file pack.zip is not a readable zip archive"},
                      UnusableCase{"NoPackage",
                                   [](const fs::path &zip) { ZipMaker().File("readme.txt", "hello").Write(zip); },
                                   "The downloaded archive pack.zip holds no livery package"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace skinwell::test
