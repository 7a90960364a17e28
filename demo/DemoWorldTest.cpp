// The demo world read back through the program's own core: if Skinwell could not detect, install,
// remove or download in it, the demo would show error boxes instead of the panels working.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "DemoWorld.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Unzip.h"
#include "install/Install.h"
#include "install/Simulator.h"
#include "packages/LocalPackages.h"
#include "packages/Package.h"
#include "platform/Registry.h"
#include "platform/WinPath.h"
#include "platform/WinePrefixes.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::demo {
namespace {

// The catalogue's addresses start with this. The tests compare it and map the rest of each address
// to a file, so no server has to be listening.
const std::string VendorUrl = "http://127.0.0.1:8765";

// Each test gets a freshly built world. Members are built in the order declared, and that order
// matters: the temporary folder comes first, the world is written into it, and only then can its
// home and its working folder be entered. The drive prefix is one setting for the whole process,
// so the fixture clears it at the start.
class DemoWorldTest : public ::testing::Test {
protected:
    DemoWorldTest() : layout(BuildDemoWorld({dir / "world", VendorUrl, std::nullopt})) {}

    // The destructor body runs before the members are torn down, so the prefix no longer points
    // into the world by the time the folder goes.
    ~DemoWorldTest() override { SetDrivePrefix(drives); }

    // The install path the registry of the world's home gives for a simulator, as the window fills
    // it in when the user picks it, its drive letters from then on those of the prefix it came from.
    std::string InstallPath(Simulator simulator) const
    {
        // The prefixes are looked up again on each call and depend on the home folder that the
        // fixture has set.
        std::optional<InstallPathFound> found = LookupInstallPath(SimulatorRegistry(FindWinePrefixes()), simulator);
        if (!found)
            return "";
        // This changes process-wide state although the method is const. Later ResolvePath and
        // LoadTextFile calls read drive letters by the prefix of the simulator asked for last.
        SetDrivePrefix(found->prefix);
        return found->installPath;
    }

    test::TempDir dir;
    WorldLayout layout;
    test::UserEnvironment home{layout.home};
    test::WorkingDirGuard work{dir / "world" / "work"};
    fs::path drives = SetDrivePrefix({});
};

TEST_F(DemoWorldTest, RegistersBothSimulatorsWithTheirZvrAircraft)
{
    // The order counts as well as the contents: ~/.wine comes before the Proton prefix.
    EXPECT_EQ(FindWinePrefixes(), (std::vector<fs::path>{layout.wine, layout.proton}));
    const std::optional<DetectedSimulator> detected = DetectSimulator(SimulatorRegistry(FindWinePrefixes()));
    ASSERT_TRUE(detected);
    EXPECT_EQ(detected->simulator, Simulator::FS9);
    EXPECT_EQ(detected->prefix, layout.wine);
    // DetectSimulator was not reached through InstallPath, so the prefix has to be set by hand
    // before the detected path can be resolved.
    SetDrivePrefix(detected->prefix);
    EXPECT_TRUE(fs::equivalent(ResolvePath(detected->installPath), layout.fs9));
    const std::string fsx = InstallPath(Simulator::FSX);
    // Searching backwards from position 0 can match only at the start, so 0 means the path begins
    // with Z:. The second Steam library lies outside the prefix's own C: drive.
    EXPECT_EQ(fsx.rfind("Z:\\", 0), 0u) << fsx;
    EXPECT_TRUE(fs::equivalent(ResolvePath(fsx), layout.fsx));

    for (Simulator simulator : {Simulator::FS9, Simulator::FSX}) {
        // Calling InstallPath here also switches the drive prefix, which the file checks in the
        // inner loop rely on.
        const std::string root = AircraftRoot(simulator, InstallPath(simulator));
        SCOPED_TRACE(root);
        const std::vector<std::string> products = ListInstalledProducts(root);
        ASSERT_EQ(products, (std::vector<std::string>{"ZVR_Petrel_Jet", "ZVR_Skylark_200"}));
        for (const std::string &product : products) {
            const std::string cfg = LoadTextFile(root + product + "\\aircraft.cfg");
            EXPECT_EQ(ListUiVariations(cfg).size(), 2u);
            EXPECT_EQ(CountFltsimSections(cfg), 2u);
            // Removal can take out the first livery and finds its texture folder.
            const std::optional<RemovedSection> removed = RemoveFltsimSection(cfg, 0);
            // The assertion must stop the test here, because reading an empty optional below would
            // be undefined.
            ASSERT_TRUE(removed);
            EXPECT_TRUE(fs::is_directory(ResolvePath(root + product + "\\texture." + removed->textureValue)));
            // With the first of two sections gone, the one left must be numbered 0 and its header
            // must open the text, as find gives 0 only there.
            EXPECT_EQ(RenumberFltsimSections(removed->configText).find("[fltsim.0]"), 0u);
        }
    }
}

TEST_F(DemoWorldTest, EveryDownloadedPackageInstallsIntoBothSimulators)
{
    // With no argument the downloads are listed. They and the relative paths below depend on the
    // working folder that the fixture enters.
    const std::vector<std::string> packages = ListLocalPackages();
    ASSERT_EQ(packages, (std::vector<std::string>{"PetrelPolar", "SkylarkCoastal", "SkylarkSunset"}));
    for (Simulator simulator : {Simulator::FS9, Simulator::FSX}) {
        for (const std::string &package : packages) {
            SCOPED_TRACE(package);
            PackageState state;
            // InstallPath is evaluated before the install starts, so the right drive prefix is in
            // place. The install fills in state, whose folder names lead to the files checked
            // below.
            ASSERT_TRUE(InstallPackage("downloads\\" + package, simulator, InstallPath(simulator), state));
            const std::string product = AircraftRoot(simulator, InstallPath(simulator)) + state.ProductFolder;
            const std::vector<std::string> variations = ListUiVariations(LoadTextFile(product + "\\aircraft.cfg"));
            ASSERT_FALSE(variations.empty());
            // Installs pile up in the same world from one package to the next, so the check looks
            // at the last variation rather than at a count.
            EXPECT_EQ(variations.back(), InstallerValue(LoadTextFile("downloads\\" + package + "\\installerinfo.txt"),
                                                        "ui_variation="));
            const std::string textures = product + "\\" + state.LiveryFolder + "\\";
            EXPECT_TRUE(fs::is_regular_file(ResolvePath(textures + "fuselage.bmp")));
            EXPECT_TRUE(fs::is_regular_file(ResolvePath(textures + "thumbnail.jpg")));
            // Comparing two truth values tests both directions: the glass texture must be there
            // for FSX and must be absent for FS9.
            EXPECT_EQ(fs::is_regular_file(ResolvePath(textures + "glass.bmp")), simulator == Simulator::FSX);
        }
    }
}

// The catalogue as the window walks it: products, their livery lists, previews and archives on the
// demo server's folder, and archives that unpack into installable packages.
TEST_F(DemoWorldTest, CatalogueArchivesUnpackIntoInstallablePackages)
{
    const std::string base = VendorUrl + "/skinwell/";
    // Maps a catalogue address to its file in the web folder: the base followed by a.zip becomes
    // www/skinwell/a.zip. The base ends in a slash so that the remainder is relative; joining an
    // absolute path would discard the folder before it.
    auto served = [&](const std::string &address) {
        EXPECT_EQ(address.rfind(base, 0), 0u) << address;
        return layout.www / "skinwell" / address.substr(base.size());
    };
    const std::vector<ProductRecord> products = ScanProductList(test::ReadFile(layout.www / "skinwell" / "prod.txt"));
    ASSERT_EQ(products.size(), 2u);
    int installed = 0;
    bool someWithoutPreview = false;
    for (const ProductRecord &product : products) {
        SCOPED_TRACE(product.name);
        EXPECT_EQ(product.name.find('\n'), std::string::npos);
        const std::vector<LiveryRecord> liveries =
            ScanLiveryList(test::ReadFile(layout.www / "skinwell" / product.listFile));
        ASSERT_GE(liveries.size(), 2u);
        for (const LiveryRecord &livery : liveries) {
            SCOPED_TRACE(livery.name);
            EXPECT_EQ(livery.name.find('\n'), std::string::npos);
            // An empty preview address is allowed, but at least one livery must have it, which the
            // last check of this test demands.
            if (livery.previewAddress.empty())
                someWithoutPreview = true;
            else
                EXPECT_TRUE(fs::is_regular_file(served(livery.previewAddress)));
            const fs::path archive = served(livery.archiveAddress);
            ASSERT_TRUE(fs::is_regular_file(archive));

            const UnzipResult unzipped = ExtractArchive(archive.string(), "temp");
            EXPECT_TRUE(unzipped.readable);
            // Nothing in the archive may be passed over, even if what was unpacked would still
            // install.
            EXPECT_EQ(unzipped.skipped, 0);
            const std::vector<std::string> packages = ListLocalPackages("temp");
            ASSERT_FALSE(packages.empty());
            for (const std::string &package : packages) {
                PackageState state;
                ASSERT_TRUE(InstallPackage("temp\\" + package, Simulator::FSX, InstallPath(Simulator::FSX), state));
                ++installed;
            }
            // The folder is emptied after each archive. Otherwise the next listing would still
            // hold the earlier packages, which would be installed and counted again.
            fs::remove_all("temp");
            fs::create_directory("temp");
        }
    }
    // Two products with two liveries of one package each would give only 4 installs, so passing
    // takes at least 6.
    EXPECT_GT(installed, 5);
    EXPECT_TRUE(someWithoutPreview) << "one livery shows the default thumbnail";
}

// Builds its worlds directly, without the fixture, since it needs neither their home nor their
// working folder.
TEST(DemoWorldRoot, RefusesToWipeAFolderThatIsNotADemoWorld)
{
    test::TempDir dir;
    dir.Write("mine/notes.txt", "keep me");
    // Throwing is not enough: the refusal has to come before anything is deleted, which the next
    // line proves by reading the note back.
    EXPECT_THROW(BuildDemoWorld({dir / "mine", VendorUrl, std::nullopt}), std::runtime_error);
    EXPECT_EQ(dir.Read("mine/notes.txt"), "keep me");
    // A world made before is replaced: nothing of the earlier run is left.
    BuildDemoWorld({dir / "world", VendorUrl, std::nullopt});
    dir.Write("world/work/temp/left.zip", "x");
    BuildDemoWorld({dir / "world", VendorUrl, std::nullopt});
    EXPECT_FALSE(fs::exists(dir / "world" / "work" / "temp" / "left.zip"));
}

} // namespace
} // namespace skinwell::demo

int main(int argc, char **argv)
{
    // The world's pictures carry lettering, which needs a GUI application (never a display).
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin when this object is built, so the variable must be set first.
    // The object has to outlive the test run, as the tests draw the pictures when they build a
    // world.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
