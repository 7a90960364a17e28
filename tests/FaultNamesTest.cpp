// Windows-1252 names: a livery folder named "texture.Café" (é is 0xE9 in the program's strings,
// UTF-8 on disk) installs under that name and is removed again by its "texture=" value, whether
// the package came from the downloads folder or out of an archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"
#include "catalogue/Unzip.h"
#include "install/Install.h"
#include "platform/Cp1252.h"
#include "platform/WinPath.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

const std::string Cafe = "Caf\xe9"; // Windows-1252
const std::string CafeOnDisk = "Caf\xc3\xa9"; // UTF-8

std::string Descriptor(const std::string &texture)
{
    return "[fltsim.xx]\r\ntitle=Jet " + texture + "\r\ntexture=" + texture + "\r\nui_variation=" + texture +
           " scheme\r\nproductfolder=Jet\r\ndescription=A livery named " + texture + "\r\n";
}

// A world with an FS9 prefix, one product and a working folder; the package is put in by the test.
struct World {
    TempDir dir;
    WinePrefix prefix{dir / "prefix"};
    fs::path product = prefix.DriveC() / "FS9/Aircraft/ZVR_Jet";
    std::string cfgBefore = Crlf({"[fltsim.0]", "title=Jet Old", "texture=Old", "ui_variation=Old", "description=old", "",
                                  "[General]", "atc_type=JET"});
    World()
    {
        dir.Write("prefix/drive_c/FS9/Aircraft/ZVR_Jet/aircraft.cfg", cfgBefore);
        dir.Write("prefix/drive_c/FS9/Aircraft/ZVR_Jet/texture.Old/old.bmp", "BM");
        dir.MakeDir("work/temp");
    }

    // Installs the package, then removes the livery it added as the removal panel does, by the
    // texture value of its section.
    void InstallAndRemove(const std::string &packageFolder, const std::string &texture)
    {
        const std::string expectedLiveryFolder = "texture." + texture;
        WorkingDirGuard work(dir / "work");
        PackageState state;
        ASSERT_TRUE(InstallPackage(packageFolder, Simulator::FS9, prefix.OnDriveC("C:\\FS9"), state));
        EXPECT_EQ(state.LiveryFolder, expectedLiveryFolder);
        const fs::path installed = product / NativeFromBytes(Cp1252ToUtf8(expectedLiveryFolder));
        EXPECT_TRUE(fs::is_regular_file(installed / "a.bmp")) << installed;

        const std::string productFolder = prefix.OnDriveC("C:\\FS9\\Aircraft\\ZVR_Jet");
        const std::string cfg = LoadTextFile(productFolder + "\\aircraft.cfg");
        EXPECT_NE(cfg.find("texture=" + texture + "\r\n"), std::string::npos) << "the descriptor's bytes were converted";
        const std::vector<std::string> liveries = ListUiVariations(cfg);
        ASSERT_EQ(liveries.size(), 2u);
        EXPECT_EQ(liveries[1], texture + " scheme");

        const std::optional<RemovedSection> removed = RemoveFltsimSection(cfg, 1);
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->textureValue, texture);
        SaveTextFile(productFolder + "\\aircraft.cfg", RenumberFltsimSections(removed->configText));
        DeleteTextureFolder(productFolder, removed->textureValue);

        EXPECT_FALSE(fs::exists(installed)) << "the installed folder was not found by its texture value";
        EXPECT_TRUE(fs::is_regular_file(product / "texture.Old/old.bmp"));
        std::string expected = cfgBefore;
        expected.insert(expected.find("[General]"), "\r\n");
        EXPECT_EQ(ReadFile(product / "aircraft.cfg"), expected);
    }
};

TEST(FaultNames, Cp1252LiveryFolderFromDownloadsInstallsAndRemoves)
{
    World world;
    world.dir.Write("work/downloads/PkgCafe/installerinfo.txt", Descriptor(Cafe));
    // The name on the disk in the system's own form: UTF-8 on Linux, UTF-16 on Windows.
    const fs::path folder = world.dir / "work/downloads/PkgCafe" / NativeFromBytes("texture." + CafeOnDisk);
    fs::create_directories(folder);
    std::ofstream(folder / "a.bmp", std::ios::binary) << "BM";
    world.InstallAndRemove("downloads\\PkgCafe", Cafe);
}

struct ZipNameCase {
    const char *name;
    std::string entryName; // the livery folder's name as the archive stores it
    bool utf8Flag;
    std::string texture;   // the descriptor's texture value (Windows-1252)
};

// libzip will not store UTF-8 bytes without the flag, so such a name is written as a stand-in of
// the same length and the archive's bytes are patched (names are not covered by the CRC).
void InstallFromArchive(const ZipNameCase &c)
{
    World world;
    const bool rawUtf8 = !c.utf8Flag && c.entryName.find('\xc3') != std::string::npos;
    const std::string stored = rawUtf8 ? "texture.Caf#!" : c.entryName;
    ZipMaker zip;
    zip.Folder("PkgCafe")
        .File("PkgCafe/installerinfo.txt", Descriptor(c.texture))
        .Folder("PkgCafe/" + stored, {.utf8Flag = c.utf8Flag})
        .File("PkgCafe/" + stored + "/a.bmp", "BM", {.utf8Flag = c.utf8Flag});
    const fs::path archive = world.dir / "work/temp/pack.zip";
    zip.Write(archive);
    if (rawUtf8) {
        std::string bytes = ReadFile(archive);
        for (std::size_t at = bytes.find(stored); at != std::string::npos; at = bytes.find(stored, at))
            bytes.replace(at, stored.size(), c.entryName);
        world.dir.Write("work/temp/pack.zip", bytes);
    }
    const UnzipResult result = ExtractArchive(archive.string(), (world.dir / "work/temp").string());
    ASSERT_TRUE(result.readable);
    EXPECT_EQ(result.extracted, 2);
    world.InstallAndRemove("temp\\PkgCafe", c.texture);
}

TEST(FaultNames, ArchiveEntryNamesLandWhereInstallAndRemovalLook)
{
    const ZipNameCase cases[] = {
        {"Windows-1252 bytes", "texture." + Cafe, false, Cafe},
        {"UTF-8 with the UTF-8 flag", "texture." + CafeOnDisk, true, Cafe},
        // A DOS tool's CP437 e-acute (0x82) is a low quote in Windows-1252; the folder keeps that
        // name, and a descriptor that spells its texture the same way finds it.
        {"CP437 bytes", "texture.Caf\x82", false, "Caf\x82"},
    };
    for (const ZipNameCase &c : cases) {
        SCOPED_TRACE(c.name);
        InstallFromArchive(c);
    }
}

// Info-ZIP's zip on Linux (and macOS's archiver) store UTF-8 names without the UTF-8 flag.
TEST(FaultNames, UnflaggedUtf8EntryNameLandsAsTheSameFolder)
{
    InstallFromArchive({"UTF-8 without the flag", "texture." + CafeOnDisk, false, Cafe});
}

} // namespace
} // namespace skinwell::test
