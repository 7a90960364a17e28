// Removing one livery without the window: the section cut and the rest renumbered, the texture
// folder deleted unless another livery still names it, and nothing changed when the chosen
// position no longer holds the chosen name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <zlib.h>

#include "aircraftcfg/FltsimRemoval.h"
#include "install/ChangeJournal.h"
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

TEST_F(LiveryRemovalTest, AMissingAircraftCfgFailsWithTheFileErrorNamingIt)
{
    fs::remove(product / "aircraft.cfg");
    try {
        RemoveLivery(productFolder, 0, "Red");
        FAIL() << "no failure";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()), "\"" + productFolder + "\\aircraft.cfg\": File not found");
    }
    EXPECT_TRUE(fs::exists(product / "texture.Red" / "a.bmp"));
}


// A removal killed under an earlier version left a journal that holds the earlier aircraft.cfg
// whole: the next lock of the aircraft still finishes it when its save happened, and leaves
// everything when it did not.
TEST_F(LiveryRemovalTest, AnEarlierVersionsJournalIsStillFinishedOrLeft)
{
    const std::string earlier = dir.Read("ZVR_Jet/aircraft.cfg");
    auto record = [](const std::string &tag, const std::string &bytes) {
        char head[64];
        std::snprintf(head, sizeof head, " %zu %08lx\n", bytes.size(),
                      crc32_z(0, reinterpret_cast<const Bytef *>(bytes.data()), bytes.size()));
        return tag + head + bytes + "\n";
    };
    const std::string journal = record("journal", "skinwell change journal 1") + record("kind", "removal") +
                                record("run", "0123456789abcdef") + record("label", "Blue") +
                                record("texture", "Blue") + record("config", earlier);
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "not saved");
        const std::string now = saved ? Section(0, "Red") + Section(1, "Green") + General : earlier;
        dir.Write("ZVR_Jet/aircraft.cfg", now);
        dir.Write("ZVR_Jet/texture.Blue/a.bmp", "Blue");
        dir.Write("ZVR_Jet/.aircraft.cfg.journal", journal);
        const std::vector<std::string> reports = RecoverChange(product / "aircraft.cfg");
        EXPECT_EQ(reports.size(), saved ? 1u : 0u);
        EXPECT_EQ(fs::exists(product / "texture.Blue"), !saved);
        EXPECT_EQ(dir.Read("ZVR_Jet/aircraft.cfg"), now);
        EXPECT_FALSE(fs::exists(product / ".aircraft.cfg.journal"));
    }
}

// A section with its own ui_variation= and texture line as given.
std::string Livery(int number, const std::string &name, const std::string &textureLine)
{
    return Crlf({"[fltsim." + std::to_string(number) + "]", "title=Jet " + name, textureLine, "ui_variation=" + name, ""});
}

struct SharedCase {
    const char *name;
    std::string config;
    int position;
    std::string livery;
    std::set<std::string> folders; // the texture folders left
    std::string note;
};

void PrintTo(const SharedCase &c, std::ostream *os) { *os << c.name; }

class SharedFolderRemoval : public LiveryRemovalTest, public ::testing::WithParamInterface<SharedCase> {};

// The section goes in every case; its texture folder goes only when no livery section left in
// the file names it, the values compared as the simulator reads them.
TEST_P(SharedFolderRemoval, TheFolderGoesOnlyWhenNoLiveryLeftNamesIt)
{
    const SharedCase &c = GetParam();
    dir.Write("ZVR_Jet/aircraft.cfg", c.config);
    const std::size_t sections = ListUiVariations(c.config).size();

    const LiveryRemoval removal = RemoveLivery(productFolder, c.position, c.livery);

    ASSERT_TRUE(removal);
    EXPECT_EQ(ListUiVariations(dir.Read("ZVR_Jet/aircraft.cfg")).size(), sections - 1);
    std::set<std::string> folders;
    for (const fs::directory_entry &entry : fs::directory_iterator(product)) {
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    }
    EXPECT_EQ(folders, c.folders);
    for (const std::string &folder : folders)
        EXPECT_TRUE(fs::exists(product / folder / "a.bmp")) << folder;
    EXPECT_EQ(removal.keptFolderNote, c.note);
    EXPECT_FALSE(fs::exists(product / ".aircraft.cfg.journal"));
}

const std::string KeptBlue = "The texture folder \"texture.Blue\" was kept: another livery of ZVR_Jet uses it.";

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedFolderRemoval,
    ::testing::Values(
        SharedCase{"OwnFolder", Section(0, "Red") + Section(1, "Blue") + Section(2, "Green") + General, 1, "Blue",
                   {"texture.Red", "texture.Green"}, ""},
        SharedCase{"TwoSectionsOneFolder",
                   Section(0, "Red") + Section(1, "Blue") + Livery(2, "Blue Floats", "texture=Blue") + General, 1,
                   "Blue", {"texture.Red", "texture.Blue", "texture.Green"}, KeptBlue},
        SharedCase{"CaseAndQuotesDiffer",
                   Section(0, "Red") + Section(1, "Blue") + Livery(2, "Blue Floats", "Texture = \"BLUE\"") + General,
                   1, "Blue", {"texture.Red", "texture.Blue", "texture.Green"}, KeptBlue},
        SharedCase{"TheOtherOfThePair",
                   Section(0, "Red") + Livery(1, "Blue Floats", "texture=\"blue\"") + Section(2, "Blue") + General, 1,
                   "Blue Floats", {"texture.Red", "texture.Blue", "texture.Green"},
                   "The texture folder \"texture.blue\" was kept: another livery of ZVR_Jet uses it."},
        SharedCase{"AThirdSectionElsewhere",
                   Section(0, "Blue") + Livery(1, "Blue Floats", "texture=blue") + Section(2, "Green") + General, 2,
                   "Green", {"texture.Red", "texture.Blue"}, ""},
        // Named only where the simulator reads no livery's folder: a comment, a second texture
        // line of a section, another kind of section.
        SharedCase{"NamedOutsideLiverySections",
                   Section(0, "Red") + Section(1, "Blue") +
                       Crlf({"[fltsim.2]", "texture=Green", "texture=Blue", "// texture=Blue", "ui_variation=Green", ""}) +
                       Crlf({"[Views]", "texture=Blue", ""}) + General,
                   1, "Blue", {"texture.Red", "texture.Green"}, ""},
        // A shared folder that is not there is no folder kept.
        SharedCase{"SharedFolderMissing",
                   Section(0, "Red") + Section(1, "Gone") + Livery(2, "Gone Floats", "texture=Gone") + General, 1,
                   "Gone", {"texture.Red", "texture.Blue", "texture.Green"}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace skinwell::test
