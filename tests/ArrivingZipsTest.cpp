// Zips arriving in the downloads folder: which are taken as complete and when, on real files in a
// temp folder, with the looks' times given by the test.
#include "packages/ArrivingZips.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/Links.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

using namespace std::chrono_literals;
using Names = std::vector<fs::path>;

constexpr auto Settle = 1000ms;
constexpr auto GiveUp = 10000ms;

std::string ZipBytes(const TempDir &dir, const std::string &letter)
{
    const fs::path scratch = dir.Path() / ("scratch-" + letter + ".zip");
    ZipMaker().File("Skylark_" + letter + "/installerinfo.txt", "[fltsim.xx]\r\ntexture=" + letter + "\r\n")
        .File("Skylark_" + letter + "/texture." + letter + "/a.bmp", std::string(5000, letter[0]))
        .Write(scratch);
    // Read and closed before the removal: Windows removes no file that is open.
    const std::string bytes = ReadFile(scratch);
    fs::remove(scratch);
    return bytes;
}

class ArrivingZipsTest : public ::testing::Test {
protected:
    TempDir dir_;
    fs::path downloads_ = dir_.MakeDir("downloads");
    ArrivingZips zips_{Settle, GiveUp};
    const ArrivingZips::Clock::time_point t0_ = ArrivingZips::Clock::now();

    ArrivingZips::Look At(std::chrono::milliseconds after) { return zips_.LookAt(downloads_, t0_ + after); }
};

// A complete zip is taken once it has stayed the same for the settle time, and only once.
TEST_F(ArrivingZipsTest, CompleteZipIsTakenOnceSettled)
{
    dir_.Write("downloads/Skylark_A.zip", ZipBytes(dir_, "A"));
    ArrivingZips::Look look = At(0ms);
    EXPECT_EQ(look.ready, Names{});
    EXPECT_TRUE(look.waiting);
    look = At(Settle - 1ms);
    EXPECT_EQ(look.ready, Names{});
    EXPECT_TRUE(look.waiting);
    look = At(Settle);
    EXPECT_EQ(look.ready, Names{"Skylark_A.zip"});
    EXPECT_FALSE(look.waiting);
    look = At(GiveUp * 2);
    EXPECT_EQ(look.ready, Names{});
    EXPECT_FALSE(look.waiting);
}

// A zip being written (a copy in progress, a download writing to its final name) is not taken
// while it grows, nor while its directory is still missing, however long it pauses short of the
// give-up time; once whole it is taken after the settle time.
TEST_F(ArrivingZipsTest, ZipBeingWrittenWaitsUntilWhole)
{
    const std::string bytes = ZipBytes(dir_, "B");
    dir_.Write("downloads/Skylark_B.zip", bytes.substr(0, bytes.size() / 3));
    EXPECT_EQ(At(0ms).ready, Names{});
    dir_.Write("downloads/Skylark_B.zip", bytes.substr(0, bytes.size() * 2 / 3));
    EXPECT_EQ(At(Settle * 2).ready, Names{}); // it grew: seen anew
    ArrivingZips::Look look = At(Settle * 3 + 1ms);
    EXPECT_EQ(look.ready, Names{}); // the same for a while, but it does not open as a zip yet
    EXPECT_TRUE(look.waiting);
    dir_.Write("downloads/Skylark_B.zip", bytes);
    EXPECT_EQ(At(Settle * 4).ready, Names{});
    EXPECT_EQ(At(Settle * 5).ready, Names{"Skylark_B.zip"});
}

// A file that never opens as a zip is taken once it has stayed the same for the give-up time, so
// that bringing it in says what is wrong with it; changed afterwards, it is taken anew.
TEST_F(ArrivingZipsTest, DamagedZipIsTakenAfterTheGiveUpTime)
{
    dir_.Write("downloads/broken.zip", "PK\x03\x04 and nothing after");
    EXPECT_EQ(At(0ms).ready, Names{});
    EXPECT_EQ(At(Settle).ready, Names{});
    EXPECT_TRUE(At(GiveUp - 1ms).waiting);
    EXPECT_EQ(At(GiveUp).ready, Names{"broken.zip"});
    EXPECT_FALSE(At(GiveUp * 2).waiting); // not again while it stays as it is

    dir_.Write("downloads/broken.zip", ZipBytes(dir_, "C"));
    EXPECT_EQ(At(GiveUp * 3).ready, Names{});
    EXPECT_EQ(At(GiveUp * 3 + Settle).ready, Names{"broken.zip"});
}

// A browser that downloads into the folder (Firefox) makes the zip's name as an empty file at
// once and writes into a ".part" file, which takes the name when the download is whole: the
// empty file is no damaged zip to report, however long the download takes.
TEST_F(ArrivingZipsTest, EmptyPlaceholderOfADownloadWaitsForTheZip)
{
    const std::string bytes = ZipBytes(dir_, "G");
    dir_.Write("downloads/Skylark_G.zip", "");
    dir_.Write("downloads/Skylark_G.zip.part", bytes.substr(0, 100));
    EXPECT_EQ(At(0ms).ready, Names{});
    EXPECT_EQ(At(GiveUp).ready, Names{});
    EXPECT_EQ(At(GiveUp * 3).ready, Names{});
    fs::remove(downloads_ / "Skylark_G.zip.part");
    dir_.Write("downloads/Skylark_G.zip", bytes);
    EXPECT_EQ(At(GiveUp * 4).ready, Names{});
    EXPECT_EQ(At(GiveUp * 4 + Settle).ready, Names{"Skylark_G.zip"});
}

// Only regular files named *.zip count: a browser's partial files, folders, links and other
// names are passed over; the letter case of the extension does not matter.
TEST_F(ArrivingZipsTest, OnlyZipFilesCount)
{
    const std::string bytes = ZipBytes(dir_, "D");
    for (const char *name : {"Skylark_D.zip.part", "Skylark_D.crdownload", "Skylark_D.zipx", "zip", ".zip"})
        dir_.Write(std::string("downloads/") + name, bytes);
    dir_.MakeDir("downloads/Folder.zip");
    dir_.Write("elsewhere.zip", bytes);
    if (SymlinksWork()) // (Wine makes none)
        MakeSymlink(dir_.Path() / "elsewhere.zip", downloads_ / "link.zip");
    dir_.Write("downloads/UPPER.ZIP", bytes);
    EXPECT_EQ(At(0ms).ready, Names{});
    EXPECT_EQ(At(Settle).ready, Names{"UPPER.ZIP"});
}

// A zip brought in by other means (dropped onto the window from the folder) is not taken again.
TEST_F(ArrivingZipsTest, ZipTakenElsewhereIsPassedOver)
{
    dir_.Write("downloads/Skylark_E.zip", ZipBytes(dir_, "E"));
    EXPECT_EQ(At(0ms).ready, Names{});
    zips_.Taken(downloads_ / "Skylark_E.zip");
    EXPECT_EQ(At(Settle).ready, Names{});
    EXPECT_FALSE(At(GiveUp).waiting);
}

TEST(OpensAsZipTest, TellsZipsFromOtherFiles)
{
    TempDir dir;
    const std::string bytes = ZipBytes(dir, "F");
    EXPECT_TRUE(OpensAsZip(dir.Write("whole.zip", bytes)));
    EXPECT_FALSE(OpensAsZip(dir.Write("cut.zip", bytes.substr(0, bytes.size() - 10))));
    EXPECT_FALSE(OpensAsZip(dir.Write("text.zip", "not a zip")));
    EXPECT_FALSE(OpensAsZip(dir.Write("empty.zip", "")));
    EXPECT_FALSE(OpensAsZip(dir.Path() / "missing.zip"));
}

} // namespace
} // namespace skinwell::test
