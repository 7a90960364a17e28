// Removing one livery without the window: the section cut and the rest renumbered, the texture
// folder deleted, and nothing changed when the chosen position no longer holds the chosen name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "install/LiveryRemoval.h"
#include "platform/FileError.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

std::string Section(int number, const std::string &name)
{
    return Crlf({"[fltsim." + std::to_string(number) + "]", "title=Jet " + name, "texture=" + name,
                 "ui_variation=" + name, ""});
}

const std::string General = Crlf({"[General]", "atc_type=JET"});

class LiveryRemovalTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path product = dir.MakeDir("ZVR_Jet");
    std::string productFolder = product.string();

    void SetUp() override
    {
        dir.Write("ZVR_Jet/aircraft.cfg", Section(0, "Red") + Section(1, "Blue") + Section(2, "Green") + General);
        for (const char *name : {"Red", "Blue", "Green"})
            dir.Write(std::string("ZVR_Jet/texture.") + name + "/a.bmp", name);
    }
};

TEST_F(LiveryRemovalTest, CutsTheSectionRenumbersAndDeletesItsTextureFolder)
{
    EXPECT_TRUE(RemoveLivery(productFolder, 1, "Blue"));
    EXPECT_EQ(dir.Read("ZVR_Jet/aircraft.cfg"), Section(0, "Red") + Section(1, "Green") + General);
    EXPECT_FALSE(fs::exists(product / "texture.Blue"));
    EXPECT_TRUE(fs::exists(product / "texture.Red" / "a.bmp"));
    EXPECT_TRUE(fs::exists(product / "texture.Green" / "a.bmp"));
}

// The list the user chose from may be older than the file: a position that now holds another
// name, or none, changes nothing.
TEST_F(LiveryRemovalTest, ChangesNothingWhenThePositionHoldsAnotherLivery)
{
    const auto before = TreeOf(dir.Path());
    for (const auto &[position, name] : {std::pair{1, "Green"}, {3, "Green"}, {-1, "Red"}, {0, ""}}) {
        SCOPED_TRACE(std::to_string(position) + " " + name);
        EXPECT_FALSE(RemoveLivery(productFolder, position, name));
        EXPECT_EQ(TreeOf(dir.Path()), before);
    }
}

TEST_F(LiveryRemovalTest, AMissingAircraftCfgFailsWithTheFileError)
{
    fs::remove(product / "aircraft.cfg");
    try {
        RemoveLivery(productFolder, 0, "Red");
        FAIL() << "no failure";
    } catch (const FileError &e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_TRUE(fs::exists(product / "texture.Red" / "a.bmp"));
}

} // namespace
} // namespace skinwell::test
