// The package format: descriptor values, the product folder name, the livery folder and
// reading a whole package, on packages laid out in a real temp folder.
#include "packages/Package.h"
#include "platform/FileError.h"
#include "support/Links.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace skinwell {
namespace {

namespace fs = std::filesystem;
using test::Crlf;
using test::TempDir;
using test::WorkingDirGuard;

// A value runs from the character after the key to the next CR. When the key is absent, the start
// still works out to index key length minus one: "title=" has six characters, so "[fltsim.xx]" is
// read from index 5 and gives "im.xx]". A text shorter than that index, such as "abc", gives an
// empty value.
TEST(InstallerValue, Table)
{
    struct {
        std::string text;
        const char *key;
        const char *value;
    } cases[] = {
        {Crlf({"[fltsim.xx]", "title=Example C", "productfolder=Example-Jet"}), "productfolder=", "Example-Jet"},
        {Crlf({"[fltsim.xx]", "title=Example "}), "title=", "Example "},
        {Crlf({"[fltsim.xx]", "productfolder=", "title=X"}), "productfolder=", ""},
        // The first occurrence counts, also inside a longer key or another line's value.
        {Crlf({"sim_title=Inner", "title=Outer"}), "title=", "Inner"},
        {Crlf({"description=see title=Here", "title=There"}), "title=", "Here"},
        // With the key absent the value starts at the text's key-length-th character.
        {Crlf({"[fltsim.xx]", "title=Example"}), "productfolder=", "title=Example"},
        {Crlf({"[fltsim.xx]", "texture=A"}), "title=", "im.xx]"},
        {"abc", "productfolder=", ""},
        {"", "title=", ""},
        // No CR after the value: empty (a loaded text always has one).
        {"productfolder=Example", "productfolder=", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InstallerValue(c.text, c.key), c.value) << c.key << " in " << c.text;
}

// Hyphens turn into underscores one for one, so two in a row stay two, and blanks are kept even at
// the ends. An empty name leaves the bare prefix.
TEST(ProductFolderName, Table)
{
    EXPECT_EQ(ProductFolderName("Example-Jet-200"), "ZVR_Example_Jet_200");
    EXPECT_EQ(ProductFolderName(""), "ZVR_");
    EXPECT_EQ(ProductFolderName(" Jet--2 "), "ZVR_ Jet__2 ");
}

// A package folder below a temp working folder; entries ending in "/" are folders.
class PackageFolder : public testing::Test {
protected:
    TempDir dir;
    // Initialised from dir.Path(), so dir has to be declared first. Members are destroyed in
    // reverse order, which ends the guard before the folder it was given.
    WorkingDirGuard cwd{dir.Path()};

    // Creates the package folder even for an empty list, then the entries in list order, files
    // with "x" as content. A test that needs a real descriptor writes it afterwards. Paths are
    // laid out with forward slashes here but handed to the tested functions with backslashes,
    // relative to the working folder.
    void Lay(const std::string &package, std::initializer_list<std::string> entries)
    {
        dir.MakeDir("downloads/" + package);
        for (const std::string &entry : entries) {
            if (entry.ends_with('/'))
                dir.MakeDir("downloads/" + package + "/" + entry);
            else
                dir.Write("downloads/" + package + "/" + entry, "x");
        }
    }
};

TEST_F(PackageFolder, LiveryFolderIsTheLastListedFolder)
{
    // The lists are brace-initialised in place, so their backing arrays live as long as cases.
    // Copying a list elsewhere would not keep its strings alive.
    struct {
        const char *package;
        std::initializer_list<std::string> entries;
        const char *livery;
    } cases[] = {
        {"Plain", {"installerinfo.txt", "texture.Example/"}, "texture.Example"},
        // Files at the top level never take the livery folder's place, wherever they are listed.
        {"WithFiles", {"installerinfo.txt", "readme.txt", "texture.Example/", "zz.txt"}, "texture.Example"},
        {"DescriptorInOtherCase", {"InstallerInfo.txt", "texture.Example/"}, "texture.Example"},
        {"DescriptorListedLast", {"a/", "InstallerInfo.txt"}, "a"},
        // Ascending order without regard to case: "b" comes after "A".
        {"TwoFolders", {"b/", "A/"}, "b"},
        {"TwoFoldersOtherCase", {"B/", "a/"}, "B"},
    };
    for (const auto &c : cases) {
        Lay(c.package, c.entries);
        EXPECT_EQ(FindLiveryFolder(std::string("downloads\\") + c.package), c.livery) << c.package;
    }
}

TEST_F(PackageFolder, SymlinkToAFolderIsNoLiveryFolder)
{
    // "zz" sorts after "texture.Example", so the link would win if it counted as a folder.
    Lay("Linked", {"installerinfo.txt", "texture.Example/"});
    if (!test::MakeFolderLink(dir / "downloads/Linked/zz", dir / "downloads/Linked/texture.Example"))
        GTEST_SKIP() << "this system makes no links to folders (Wine)";
    EXPECT_EQ(FindLiveryFolder("downloads\\Linked"), "texture.Example");
}

TEST_F(PackageFolder, ReadPackageSetsAllThree)
{
    Lay("PkgA", {"texture.C/", "readme.txt"});
    // Written with bare LF and no final line end; the loaded text is expected with CRLF
    // throughout, including after the last line.
    dir.Write("downloads/PkgA/installerinfo.txt",
              "[fltsim.xx]\ntitle=Example C\ntexture=C\nproductfolder=Example-Jet-200\ndescription=Example C livery");
    PackageState state;
    ReadPackage("downloads\\PkgA", state);
    EXPECT_EQ(state.LiveryFolder, "texture.C");
    EXPECT_EQ(state.InstallerInfo, Crlf({"[fltsim.xx]", "title=Example C", "texture=C",
                                         "productfolder=Example-Jet-200", "description=Example C livery"}));
    EXPECT_EQ(state.ProductFolder, "ZVR_Example_Jet_200");
}

TEST_F(PackageFolder, DescriptorDetailsReachTheProductFolder)
{
    // NoFinalLineEnd still yields its value because loading completes the last line. In NoKey the
    // 14 characters of "productfolder=" put the start at index 13, just past "[fltsim.xx]" and its
    // CRLF, so the whole title line becomes the name.
    struct {
        const char *package;
        const char *descriptorName;
        const char *descriptor;
        const char *productFolder;
    } cases[] = {
        {"OtherCase", "InstallerInfo.txt", "[fltsim.xx]\r\nproductfolder=Jet\r\n", "ZVR_Jet"},
        {"NoFinalLineEnd", "installerinfo.txt", "[fltsim.xx]\r\nproductfolder=Example", "ZVR_Example"},
        {"NoKey", "installerinfo.txt", "[fltsim.xx]\r\ntitle=Example\r\n", "ZVR_title=Example"},
        {"EmptyValue", "installerinfo.txt", "[fltsim.xx]\r\nproductfolder=\r\n", "ZVR_"},
    };
    for (const auto &c : cases) {
        Lay(c.package, {"texture.A/"});
        dir.Write(std::string("downloads/") + c.package + "/" + c.descriptorName, c.descriptor);
        // A fresh state for each case, so no folder name is carried over from the case before.
        PackageState state;
        ReadPackage(std::string("downloads\\") + c.package, state);
        EXPECT_EQ(state.ProductFolder, c.productFolder) << c.package;
    }
}

TEST_F(PackageFolder, MissingDescriptorFailsAfterTheLiveryFolderIsSet)
{
    Lay("NoInfo", {"texture.New/"});
    // Old values in all three fields show which ones the failed read has replaced: the livery
    // folder is set before the descriptor is opened, the other two only after it is loaded.
    PackageState state{"texture.Old", "old info", "ZVR_Old"};
    try {
        ReadPackage("downloads\\NoInfo", state);
        // Non-fatal, so the state is still checked below.
        ADD_FAILURE() << "read a package without a descriptor";
    } catch (const FileError &e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    EXPECT_EQ(state.LiveryFolder, "texture.New");
    EXPECT_EQ(state.InstallerInfo, "old info");
    EXPECT_EQ(state.ProductFolder, "ZVR_Old");
}

TEST_F(PackageFolder, PackageWithoutLiveryFolderIsRefusedNamingIt)
{
    Lay("OnlyInfo", {"installerinfo.txt", "readme.txt"});
    dir.Write("downloads/notes", "a file without a dot");
    // A plain file in the package's place is reported like a package without a livery folder; only
    // a path that does not exist gets the other message.
    struct {
        const char *package;
        const char *message;
    } cases[] = {
        {"downloads\\OnlyInfo", "The package \"downloads\\OnlyInfo\" holds no livery folder."},
        {"downloads\\notes", "The package \"downloads\\notes\" holds no livery folder."},
        {"downloads\\Gone", "The package \"downloads\\Gone\" does not exist."},
    };
    for (const auto &c : cases) {
        // Unlike a missing descriptor, this refusal comes before any field is assigned, so all
        // three must keep their old values.
        PackageState state{"texture.Old", "old info", "ZVR_Old"};
        try {
            ReadPackage(c.package, state);
            ADD_FAILURE() << c.package << " was read";
        } catch (const PackageError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(state.LiveryFolder, "texture.Old") << c.package;
        EXPECT_EQ(state.InstallerInfo, "old info") << c.package;
        EXPECT_EQ(state.ProductFolder, "ZVR_Old") << c.package;
    }
}

} // namespace
} // namespace skinwell
