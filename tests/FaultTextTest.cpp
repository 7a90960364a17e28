// aircraft.cfg files and descriptors with lines of several megabytes: loading, installing,
// listing and removing work on them as on small ones, and install-then-remove gives the user's
// file back with only the one extra empty line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "support/TempDir.h"

namespace skinwell::test {
namespace {

struct LongLineCase {
    const char *name;
    std::string cfgBytes;        // aircraft.cfg as it lies on disk
    std::string descriptorBytes; // installerinfo.txt as it lies on disk
    std::vector<std::string> liveries; // ListUiVariations after the install
    int newLivery;               // the installed one's list position
    std::string textureValue;    // what removing it reports
    std::string afterRemoval;    // aircraft.cfg once the installed livery is removed again
};

std::string Mb(double megabytes, char c) { return std::string(static_cast<std::size_t>(megabytes * 1048576), c); }

std::vector<LongLineCase> Cases()
{
    std::vector<LongLineCase> cases;
    {
        const std::string remarks = Mb(6, 'r');
        const std::string cfg = "[fltsim.0]\r\ntitle=A\r\nremarks=" + remarks +
                                "\r\ntexture=A\r\nui_variation=A\r\ndescription=a\r\n\r\n[General]\r\natc_type=X\r\n";
        const std::string descriptor =
            "[fltsim.xx]\r\ntitle=" + Mb(3, 't') + "\r\ntexture=B\r\nui_variation=B\r\nproductfolder=Jet\r\ndescription=b\r\n";
        std::string after = cfg;
        after.insert(after.find("[General]"), "\r\n");
        cases.push_back({"six MB cfg line, three MB descriptor line", cfg, descriptor, {"A", "B"}, 1, "B", after});
    }
    {
        // No line end at all: the file is one line, and there is no "[General]" to insert before.
        const std::string cfg = "[fltsim.0]" + Mb(5, 'x') + "texture=Aui_variation=A description=a";
        const std::string descriptor = "[fltsim.xx]\ntexture=B\nui_variation=" + Mb(2, 'v') + "\nproductfolder=Jet\ndescription=b\n";
        cases.push_back({"five MB cfg on one line without a line end", cfg, descriptor, {Mb(2, 'v'), "A description=a"}, 0,
                         "B", "\r\n\r\n" + cfg + "\r\n"});
    }
    {
        // Lone CRs are dropped on loading, so this descriptor becomes one long line holding
        // every key; the section it makes is that one line, its header line, which holds no
        // "texture" key of its own (so no folder is named).
        const std::string cfg = "[fltsim.0]\r\ntexture=A\r\nui_variation=A\r\ndescription=a\r\n\r\n[General]\r\n";
        const std::string descriptor =
            "[fltsim.xx]\rtitle=" + Mb(4, 't') + "\rtexture=C\rui_variation=C\rproductfolder=Jet\rdescription=c\r";
        std::string after = cfg;
        after.insert(after.find("[General]"), "\r\n");
        cases.push_back({"four MB descriptor with lone CR line ends", cfg, descriptor,
                         {"A", "Cproductfolder=Jetdescription=c"}, 1, "", after});
    }
    return cases;
}

TEST(FaultText, MegabyteLinesInstallListAndRemove)
{
    for (const LongLineCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string cfgPath = dir.Write("ZVR_Jet/aircraft.cfg", c.cfgBytes).string();
        const std::string descriptorPath = dir.Write("Pkg/installerinfo.txt", c.descriptorBytes).string();

        const std::string original = LoadTextFile(cfgPath);
        ASSERT_EQ(original, DecodeTextBytes(c.cfgBytes));
        const InsertedSection inserted = InsertFltsimSection(original, LoadTextFile(descriptorPath));
        SaveTextFile(cfgPath, inserted.configText);
        const std::string installed = LoadTextFile(cfgPath);
        ASSERT_EQ(installed.size(), inserted.configText.size());
        ASSERT_TRUE(installed == inserted.configText);

        const std::vector<std::string> liveries = ListUiVariations(installed);
        ASSERT_EQ(liveries.size(), c.liveries.size());
        for (std::size_t i = 0; i < liveries.size(); ++i)
            EXPECT_TRUE(liveries[i] == c.liveries[i]) << "livery " << i << " differs (" << liveries[i].size() << " characters)";

        const std::optional<RemovedSection> removed = RemoveFltsimSection(installed, c.newLivery);
        ASSERT_TRUE(removed);
        EXPECT_EQ(removed->textureValue, c.textureValue);
        SaveTextFile(cfgPath, RenumberFltsimSections(removed->configText));
        const std::string after = LoadTextFile(cfgPath);
        EXPECT_EQ(after.size(), c.afterRemoval.size());
        EXPECT_TRUE(after == c.afterRemoval) << "the user's aircraft.cfg did not come back";
    }
}

// A hand-edited section whose keys stand in another order than the program writes them. Removing
// its livery, as often as the list still shows it, must never take another livery with it.
TEST(FaultText, RemovingALiveryWithKeysInAnotherOrderNeverRemovesAnother)
{
    const std::string other = Crlf({"[fltsim.0]", "title=X", "texture=X", "ui_variation=X", "description=x", ""});
    const std::string text = other + Crlf({"[fltsim.1]", "title=A", "texture=A", "description=a", "ui_variation=A", "",
                                           "[General]", "atc_type=JET"});
    std::string cfg = text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::vector<std::string> liveries = ListUiVariations(cfg);
        const auto chosen = std::find(liveries.begin(), liveries.end(), "A");
        if (chosen == liveries.end())
            break;
        const std::optional<RemovedSection> removed =
            RemoveFltsimSection(cfg, static_cast<int>(chosen - liveries.begin()));
        if (!removed)
            break; // "could not be found in aircraft.cfg", nothing changed
        EXPECT_EQ(removed->textureValue, "A") << "removal " << attempt + 1 << " took another livery";
        cfg = RenumberFltsimSections(removed->configText);
    }
    EXPECT_TRUE(cfg.starts_with(other)) << cfg;
}

// A descriptor line holding many "ui_variation=" keys: the list must not grow with the square of
// the line.
TEST(FaultText, ManyUiVariationKeysOnOneLineListInLinearMemory)
{
    std::string line = "[fltsim.0]\r\ntexture=A\r\n";
    for (int i = 0; i < 5000; ++i)
        line += "ui_variation=" + std::to_string(i);
    line += "\r\ndescription=a\r\n";
    std::size_t listed = 0;
    for (const std::string &value : ListUiVariations(line))
        listed += value.size();
    EXPECT_LE(listed, line.size());
}

} // namespace
} // namespace skinwell::test
