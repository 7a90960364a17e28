// A disk that fills up while the program writes: the user gets a file error, and the files that
// were there before are exactly as they were, with no half-written file left beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>
#include <string>

#include "aircraftcfg/TextFile.h"
#include "install/Install.h"
#include "platform/FileError.h"
#include "platform/FileOps.h"
#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

constexpr std::uint64_t Limit = 64 * 1024;

std::string Sections(int count, std::size_t padding)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[fltsim." + std::to_string(i) + "]\r\ntitle=Jet " + std::to_string(i) + "\r\ntexture=T" +
                std::to_string(i) + "\r\nui_variation=V" + std::to_string(i) + "\r\nremarks=" + std::string(padding, 'r') +
                "\r\ndescription=D\r\n\r\n";
    return text + "[General]\r\natc_type=JET\r\n";
}

// Runs work under the file size limit; the report is "FileError <code>: <text>" or "ok".
ChildOutcome UnderFullDisk(const std::function<void()> &work)
{
    return RunWithFileSizeLimit(Limit, [&] {
        try {
            work();
            return std::string("ok");
        } catch (const FileError &e) {
            return "FileError " + std::to_string(e.Code()) + ": " + e.what();
        }
    });
}

TEST(FaultDisk, SavingAircraftCfgOnAFullDiskKeepsTheOldFile)
{
    TempDir dir;
    const std::string original = Sections(3, 100);
    dir.Write("ZVR_Jet/aircraft.cfg", original);
    const auto before = TreeOf(dir.Path());
    const std::string path = (dir / "ZVR_Jet/aircraft.cfg").string();

    // Larger than the limit, as a cfg that grew; and one that is smaller than the old file but
    // still past the limit, as after a removal from a big file.
    for (const std::string &text : {Sections(40, 2000), std::string(Limit + 1, 'x')}) {
        const ChildOutcome outcome = UnderFullDisk([&] { SaveTextFile(path, text); });
        EXPECT_TRUE(outcome.exited);
        EXPECT_TRUE(outcome.report.starts_with("FileError ")) << outcome.report;
        EXPECT_EQ(TreeOf(dir.Path()), before) << "old bytes changed or a temp file was left";
    }
    // The old file is the one the program still reads.
    EXPECT_EQ(LoadTextFile(path), original);
}

TEST(FaultDisk, InstallingOnAFullDiskAddsNoSectionAndNoFolder)
{
    TempDir dir;
    WinePrefix prefix(dir / "prefix");
    const fs::path product = prefix.DriveC() / "FS9/Aircraft/ZVR_Jet";
    dir.Write("prefix/drive_c/FS9/Aircraft/ZVR_Jet/aircraft.cfg", Sections(20, 2900)); // just below the limit
    ASSERT_LT(fs::file_size(product / "aircraft.cfg"), Limit);
    dir.Write("work/downloads/Pkg/installerinfo.txt",
              "[fltsim.xx]\r\ntitle=New\r\ntexture=New\r\nui_variation=New\r\nremarks=" + std::string(8000, 'n') +
                  "\r\nproductfolder=Jet\r\ndescription=New livery\r\n");
    dir.Write("work/downloads/Pkg/texture.New/a.bmp", "BM");
    const auto before = TreeOf(product);
    WorkingDirGuard work(dir / "work");

    const ChildOutcome outcome = UnderFullDisk([] {
        PackageState state;
        InstallPackage("downloads\\Pkg", Simulator::FS9, "C:\\FS9", state);
    });
    EXPECT_TRUE(outcome.report.starts_with("FileError ")) << outcome.report;
    EXPECT_EQ(TreeOf(product), before) << "the aircraft folder changed";
}

TEST(FaultDisk, ATextureCopyCutOffByAFullDiskLeavesNoPartFile)
{
    TempDir dir;
    dir.Write("from/big.bmp", std::string(3 * Limit, 'b'));
    dir.Write("from/small.bmp", "BM");
    dir.MakeDir("to");
    const ChildOutcome outcome = RunWithFileSizeLimit(Limit, [&] {
        const FileResult big = CopyFileNoOverwrite((dir / "from/big.bmp").string(), (dir / "to/big.bmp").string());
        const FileResult small = CopyFileNoOverwrite((dir / "from/small.bmp").string(), (dir / "to/small.bmp").string());
        return (big ? std::string("big copied") : "big failed: " + FileErrorText(big.error)) +
               (small ? ", small copied" : ", small failed");
    });
    EXPECT_EQ(outcome.report, "big failed: I/O error 112, small copied");
    EXPECT_FALSE(fs::exists(dir / "to/big.bmp"));
    EXPECT_EQ(dir.Read("to/small.bmp"), "BM");
}

TEST(FaultDisk, ARawFileCutOffByAFullDiskFailsWithAFileError)
{
    TempDir dir;
    const std::string path = (dir / "archive.zip").string();
    const ChildOutcome outcome = UnderFullDisk([&] {
        OutputFile file(path);
        const std::string chunk(10240, 'z');
        for (int i = 0; i < 100; ++i)
            file.Write(chunk.data(), chunk.size());
        file.Close();
    });
    EXPECT_TRUE(outcome.report.starts_with("FileError ")) << outcome.report;
    EXPECT_LE(fs::file_size(path), Limit);
}

// A disk that fills up while the textures are copied, on a real small disk where the system lets
// the test mount one: the install ends with the copy's reason, aircraft.cfg has its exact bytes
// from before and the aircraft's folder holds nothing new, not even a part of a file. The same
// when the textures of the second package of an archive's run do not fit: the first is undone
// too. The disk is the aircraft's folder itself; what the child saw is reported back as text.
TEST(FaultDisk, ATextureCopyOnAFullDiskUndoesTheInstall)
{
    TempDir dir;
    WinePrefix prefix(dir / "prefix");
    const fs::path product = prefix.DriveC() / "FS9/Aircraft/ZVR_Jet";
    const std::string original = "[fltsim.0]\ntitle=Jet\r\ntexture=House\r\n\r\n[General]\r\natc_type=JET\r\n";
    dir.Write("prefix/drive_c/FS9/Aircraft/ZVR_Jet/aircraft.cfg", original);
    dir.Write("prefix/drive_c/FS9/Aircraft/ZVR_Jet/texture.House/house.bmp", "house");
    for (const char *livery : {"Red", "Blue"}) {
        const std::string package = std::string("work/downloads/") + livery;
        dir.Write(package + "/installerinfo.txt", "[fltsim.xx]\r\ntitle=" + std::string(livery) + "\r\ntexture=" + livery +
                                                      "\r\nui_variation=" + livery +
                                                      "\r\nproductfolder=Jet\r\ndescription=d\r\n");
        dir.Write(package + "/texture." + livery + "/a.bmp", std::string(20000, 'a'));
        dir.Write(package + "/texture." + livery + "/c.bmp", std::string(20000, 'c'));
    }
    // Larger than the disk; "big" sorts between a.bmp and c.bmp, so one texture is copied before.
    constexpr std::uint64_t Disk = 256 * 1024;
    dir.Write("work/downloads/Blue/texture.Blue/big.bmp", std::string(2 * Disk, 'b'));
    const std::string before = DiskSnapshot(product);
    WorkingDirGuard work(dir / "work");

    struct Case {
        const char *what;
        std::vector<std::string> packages;
    };
    for (const Case &c : {Case{"one package", {"Blue"}}, Case{"the second package of a run", {"Red", "Blue"}}}) {
        SCOPED_TRACE(c.what);
        const ChildOutcome outcome = RunOnSmallDisk(product, Disk, [&] {
            std::string failure = "no failure";
            try {
                PackageState state;
                InstallAllOrNothing([&](InstallRun &run) {
                    for (const std::string &package : c.packages)
                        InstallPackage("downloads\\" + package, Simulator::FS9, "C:\\FS9", state, run);
                });
            } catch (const std::exception &e) {
                failure = e.what();
            }
            return failure + "\n" + ReadFile(product / "aircraft.cfg") + "\n" + DiskSnapshot(product);
        });
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.report, "Cannot copy \"downloads\\Blue\\texture.Blue\\big.bmp\" to "
                                  "\"C:\\FS9\\Aircraft\\ZVR_Jet\\texture.Blue\\big.bmp\": I/O error 112\n" +
                                      original + "\n" + before);
    }
}

} // namespace
} // namespace skinwell::test
