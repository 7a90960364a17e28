// Bringing livery zips and package folders into downloads: what arrives, under which names, and
// that a bring-in that fails leaves downloads and the working folder exactly as they were.
#include "packages/BringIn.h"
#include "platform/FileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <vector>

#include "packages/LocalPackages.h"
#include "platform/FileError.h"
#include "support/Links.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

std::string Descriptor(const std::string &texture)
{
    return Crlf({"[fltsim.xx]", "title=ZVR Skylark " + texture, "texture=" + texture, "ui_variation=" + texture,
                 "productfolder=Skylark-200"});
}

// A package's files as a zip holds them below prefix.
ZipMaker &AddPackage(ZipMaker &zip, const std::string &prefix, const std::string &texture)
{
    // The prefix is joined as it stands, so it either ends in a slash or is empty; with ""
    // installerinfo.txt lies at the top of the zip. The returned reference lets calls be nested or
    // chained.
    return zip.File(prefix + "installerinfo.txt", Descriptor(texture))
        .File(prefix + "texture." + texture + "/skylark_t.bmp", "bitmap of " + texture);
}

// Fixture with a working folder of its own and a separate folder for the items to bring in.
// BringIntoDownloads and ListLocalPackages are given no target path, so the tests rely on cwd
// having made work the current folder. Members are initialised in the order declared and destroyed
// in reverse: dir has to come first, work has to exist before cwd uses it, and cwd ends before dir
// does.
class BringIn : public ::testing::Test {
protected:
    TempDir dir;
    fs::path work = dir.MakeDir("work");
    fs::path elsewhere = dir.MakeDir("Downloads of the user");
    WorkingDirGuard cwd{work};

    // One package name is taken from the start. It shows up in the ListLocalPackages results, and
    // the name clashes in the failure cases run into it.
    BringIn() { dir.MakeDir("work/downloads/Skylark_Old"); }

    // The archive is written outside the working folder, so Work() sees only what the bring-in
    // itself does.
    fs::path Zip(const std::string &name, const ZipMaker &zip) const
    {
        const fs::path path = elsewhere / name;
        zip.Write(path);
        return path;
    }
    // The paths given to dir.Write repeat the folder name held in elsewhere; the two must stay the
    // same, or the returned path leads to nothing.
    fs::path Folder(const std::string &name, const std::string &texture) const
    {
        dir.Write("Downloads of the user/" + name + "/installerinfo.txt", Descriptor(texture));
        dir.Write("Downloads of the user/" + name + "/texture." + texture + "/skylark_t.bmp", "bitmap of " + texture);
        return elsewhere / name;
    }
    std::map<std::string, std::string> Work() const { return TreeOf(work); }
};

TEST_F(BringIn, ZipWithTwoPackagesAndAFolder)
{
    ZipMaker zip;
    // The inner call runs first, so B is put into the zip before A. The results expected below are
    // A, B, then the folder's C, which the order of the zip's entries alone would not give.
    AddPackage(AddPackage(zip, "Skylark_B/", "B"), "Skylark_A/", "A");
    const fs::path archive = Zip("two liveries.zip", zip);
    const fs::path folder = Folder("Skylark_C", "C");
#ifndef _WIN32
    // The target lies outside the package, so a copy that followed the link would bring a foreign
    // file's content into downloads.
    fs::create_symlink("/etc/passwd", folder / "texture.C" / "passwd.bmp");
#endif
    // Not every system lets the test make this link; the result is kept so that the check below
    // runs only where there was a link to leave out.
    const bool linked = test::MakeFolderLink(folder / "texture.C" / "linked", dir.MakeDir("users folder"));

    const std::vector<BroughtInPackage> brought = BringIntoDownloads({archive, folder});
    // ASSERT ends the test here if the count is wrong, since the indexed reads below would
    // otherwise go past the end of the vector.
    ASSERT_EQ(brought.size(), 3u);
    EXPECT_EQ(brought[0].name, "Skylark_A");
    EXPECT_EQ(brought[1].name, "Skylark_B");
    EXPECT_EQ(brought[2].name, "Skylark_C");
    EXPECT_EQ(ListLocalPackages(), (std::vector<std::string>{"Skylark_A", "Skylark_B", "Skylark_C", "Skylark_Old"}));
    EXPECT_EQ(ReadFile(work / "downloads/Skylark_A/installerinfo.txt"), Descriptor("A"));
    EXPECT_EQ(ReadFile(work / "downloads/Skylark_C/texture.C/skylark_t.bmp"), "bitmap of C");
    // The link in the folder is not copied; the folder itself stays where it was.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "downloads/Skylark_C/texture.C/passwd.bmp")));
    if (linked) {
        EXPECT_FALSE(LinkInfo(work / "downloads/Skylark_C/texture.C/linked").Exists());
    }
    EXPECT_TRUE(fs::exists(folder / "installerinfo.txt"));
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(work / BringInStagingName));
    EXPECT_EQ(BroughtInText(brought), "Brought into downloads:\nSkylark_A\nSkylark_B\nSkylark_C");
}

// A zip whose name has no Windows-1252 form is read all the same; what a killed bring-in left in
// the staging folder (here a link in its place, to a folder of the user's) is removed, and
// nothing is followed.
TEST_F(BringIn, AnyZipNameAndLeftoverStaging)
{
    const fs::path users = dir.MakeDir("users folder");
    dir.Write("users folder/keep.txt", "keep");
    test::MakeFolderLink(work / BringInStagingName, users); // Wine makes none: then nothing is left over
    ZipMaker zip;
    const std::vector<BroughtInPackage> brought =
        BringIntoDownloads({Zip("\xe3\x83\xa9\xe3\x82\xa4\xe3\x83\x96.zip", AddPackage(zip, "Skylark_J/", "J"))});
    ASSERT_EQ(brought.size(), 1u);
    EXPECT_EQ(brought[0].name, "Skylark_J");
    // The two checks together show that clearing the staging place took away only the link: the
    // user's file keeps its content, and the folder still has exactly one entry, so nothing was
    // unpacked into it either.
    EXPECT_EQ(ReadFile(users / "keep.txt"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(users), fs::directory_iterator()), 1);
    EXPECT_FALSE(LinkInfo(work / BringInStagingName).Exists());
}

// Where the packages lie in what arrives, and the names they get.
struct Layout {
    // Becomes part of the test's name, so GoogleTest accepts only letters, digits and underscores
    // here, and each name once per suite.
    const char *name;
    std::string zipName;
    std::vector<std::string> prefixes; // where each package's files lie in the zip
    std::vector<std::string> brought;  // the names in downloads
    // The names before dots were replaced, entry for entry beside brought. Both lists need the
    // same length, because the test checks only the size of brought before indexing the two.
    std::vector<std::string> original;
};

// BringIn already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ZipLayout : public BringIn, public ::testing::WithParamInterface<Layout> {};

TEST_P(ZipLayout, PackagesFoundAndNamedWithoutDots)
{
    ZipMaker zip;
    for (const std::string &prefix : GetParam().prefixes)
        AddPackage(zip, prefix, "T");
    // A loose file at the top must not count as a package. With the prefix "" it lies right beside
    // installerinfo.txt, and the one package is named after the zip: Skylark_Charlie_v1.1.zip
    // gives the original name Skylark_Charlie_v1.1 and the folder Skylark_Charlie_v1_1.
    zip.File("readme.txt", "read me");
    const std::vector<BroughtInPackage> brought = BringIntoDownloads({Zip(GetParam().zipName, zip)});
    ASSERT_EQ(brought.size(), GetParam().brought.size());
    for (std::size_t i = 0; i < brought.size(); ++i) {
        EXPECT_EQ(brought[i].name, GetParam().brought[i]);
        EXPECT_EQ(brought[i].originalName, GetParam().original[i]);
        EXPECT_EQ(ReadFile(work / "downloads" / brought[i].name / "installerinfo.txt"), Descriptor("T"));
    }
    EXPECT_FALSE(fs::exists(work / BringInStagingName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZipLayout,
    ::testing::Values(
        Layout{"PackageAtTheTop", "a.zip", {"Skylark_A/"}, {"Skylark_A"}, {"Skylark_A"}},
        Layout{"InAWrapperFolder", "a.zip", {"Liveries/Skylark_A/", "Liveries/Skylark_B/"},
               {"Skylark_A", "Skylark_B"}, {"Skylark_A", "Skylark_B"}},
        Layout{"FilesAtTheTopNamedAfterTheZip", "Skylark_Charlie_v1.1.zip", {""}, {"Skylark_Charlie_v1_1"},
               {"Skylark_Charlie_v1.1"}},
        Layout{"FolderWithDots", "a.zip", {"Skylark_Charlie_v1.1/"}, {"Skylark_Charlie_v1_1"},
               {"Skylark_Charlie_v1.1"}}),
    [](const ::testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

TEST_F(BringIn, RenamedPackageIsNamedInTheMessage)
{
    const std::vector<BroughtInPackage> brought = BringIntoDownloads({Folder("Skylark_Charlie_v1.1", "C")});
    ASSERT_EQ(brought.size(), 1u);
    EXPECT_EQ(BroughtInText(brought), "Brought into downloads:\nDots in package names were made \"_\":\n"
                                      "Skylark_Charlie_v1_1 (was Skylark_Charlie_v1.1)");
    // The names kept come first, the renamed ones under the line that says why.
    EXPECT_EQ(BroughtInText({{"Skylark_A_1", "Skylark_A.1"}, {"Skylark_B", "Skylark_B"}}),
              "Brought into downloads:\nSkylark_B\nDots in package names were made \"_\":\nSkylark_A_1 (was Skylark_A.1)");
    EXPECT_EQ(ListLocalPackages(), (std::vector<std::string>{"Skylark_Charlie_v1_1", "Skylark_Old"}));
}

// A hostile zip: the unpacker's guards hold, and what is safe of the package arrives.
TEST_F(BringIn, HostileZipBringsOnlyWhatIsSafe)
{
    ZipMaker zip;
    AddPackage(zip, "Skylark_A/", "A")
        .File("../escaped.txt", "out")
        .File("/tmp/absolute-skinwell-bringin.txt", "out")
        .File("C:/drive.txt", "out")
        .Symlink("Skylark_A/texture.A/passwd.bmp", "/etc/passwd")
        .Symlink("Skylark_B", "/etc")
        .Bomb("Skylark_A/texture.A/bomb.bmp", 1000, 8 * 1024 * 1024);
    const std::vector<BroughtInPackage> brought = BringIntoDownloads({Zip("hostile.zip", zip)});
    ASSERT_EQ(brought.size(), 1u);
    EXPECT_EQ(brought[0].name, "Skylark_A");
    // symlink_status looks at the link itself; plain exists would follow it and report a link with
    // a missing target as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "downloads/Skylark_A/texture.A/passwd.bmp")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "downloads/Skylark_B")));
    EXPECT_FALSE(fs::exists(work / "downloads/Skylark_A/texture.A/bomb.bmp"));
    // Counted from the staging folder, ".." leads into the working folder; counted from the
    // working folder, it leads into the temp folder. Both places are looked at.
    EXPECT_FALSE(fs::exists(work / "escaped.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "escaped.txt"));
    // This path lies outside the test's temp folder, so a file left there by anything else also
    // fails the check.
    EXPECT_FALSE(fs::exists("/tmp/absolute-skinwell-bringin.txt"));
    EXPECT_EQ(ReadFile(work / "downloads/Skylark_A/texture.A/skylark_t.bmp"), "bitmap of A");
    EXPECT_FALSE(fs::exists(work / BringInStagingName));
}

// A bring-in that fails: the message, and the working folder as it was (the first item of the
// drop, which was fine, is not in downloads either).
class FailingBringIn;

// The table is built before any fixture exists, so a case cannot hold a finished path. It holds a
// function that makes the bad item once the test runs; being a plain function pointer, it takes
// only lambdas without captures.
struct Failure {
    const char *name;
    fs::path (*item)(FailingBringIn &test);
    std::string message;
};

class FailingBringIn : public BringIn, public ::testing::WithParamInterface<Failure> {
public:
    // The lambdas in the table are not members of the fixture and cannot reach its protected
    // helpers, hence these public forwarders.
    fs::path MakeZip(const std::string &name, const ZipMaker &zip) const { return Zip(name, zip); }
    fs::path MakeFolder(const std::string &name, const std::string &texture) const { return Folder(name, texture); }
    fs::path Elsewhere() const { return elsewhere; }
};

TEST_P(FailingBringIn, LeavesNothing)
{
    const fs::path good = Folder("Skylark_Good", "G");
    const fs::path bad = GetParam().item(*this);
    const auto before = Work();
    try {
        // The good item goes first, so a bring-in that moved each item into downloads as it went
        // would leave Skylark_Good behind and differ from the snapshot.
        BringIntoDownloads({good, bad});
        // Records the failure without leaving the test, so the working folder is still compared
        // afterwards.
        ADD_FAILURE() << "no failure";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_EQ(Work(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingBringIn,
    ::testing::Values(
        Failure{"NameTakenInAnotherCase",
                [](FailingBringIn &t) {
                    // Differs from the fixture's Skylark_Old only in letter case, and must clash
                    // even on file systems that would hold both names. The message gives the name
                    // as it arrived.
                    ZipMaker zip;
                    return t.MakeZip("old.zip", AddPackage(zip, "skylark_old/", "O"));
                },
                "A package named \"skylark_old\" is already in downloads"},
        Failure{"NameTakenOnceTheDotsAreGone",
                [](FailingBringIn &t) { return t.MakeFolder("Skylark.Old", "O"); },
                "A package named \"Skylark_Old\" is already in downloads"},
        Failure{"SameNameTwiceInOneDrop",
                [](FailingBringIn &t) {
                    // Clashes with the good folder of the same drop, which was not in downloads
                    // beforehand; the wrapper folder does not count towards the name.
                    ZipMaker zip;
                    return t.MakeZip("again.zip", AddPackage(zip, "Wrapper/Skylark_Good/", "G"));
                },
                "A package named \"Skylark_Good\" is already in downloads"},
        Failure{"ZipWithoutAPackage",
                [](FailingBringIn &t) {
                    // A folder named like a livery is no package without an installerinfo.txt.
                    return t.MakeZip("Skylark pictures.zip", ZipMaker().File("Skylark_A/a.jpg", "jpg").File("readme.txt", "x"));
                },
                "\"Skylark pictures.zip\" holds no livery package"},
        Failure{"FolderWithoutAPackage",
                [](FailingBringIn &t) {
                    std::ofstream(t.Elsewhere() / "readme.txt") << "x";
                    fs::create_directories(t.Elsewhere() / "Pictures/Skylark");
                    return t.Elsewhere() / "Pictures";
                },
                "\"Pictures\" holds no livery package"},
        Failure{"NotAZip",
                [](FailingBringIn &t) {
                    // The temporary stream closes at the end of the statement, so the text is on
                    // disk before the bring-in reads it.
                    std::ofstream(t.Elsewhere() / "fake.zip") << "not a zip at all";
                    return t.Elsewhere() / "fake.zip";
                },
                "\"fake.zip\" is not a readable zip archive"},
        Failure{"Missing", [](FailingBringIn &t) { return t.Elsewhere() / "gone.zip"; },
                "Cannot open \"gone.zip\": File not found"}),
    [](const ::testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });

#ifndef _WIN32
// A named pipe in a folder (Windows has none there).
INSTANTIATE_TEST_SUITE_P(
    Pipe, FailingBringIn,
    ::testing::Values(Failure{"FifoDoesNotBlock",
                              [](FailingBringIn &t) {
                                  ::mkfifo((t.Elsewhere() / "pipe.zip").c_str(), 0644);
                                  // Opening a pipe for reading normally waits for a writer, and
                                  // none ever comes, so a bring-in that simply opened it by its
                                  // .zip name would hang this test instead of failing it.
                                  return t.Elsewhere() / "pipe.zip";
                              },
                              "\"pipe.zip\" is neither a zip archive nor a folder"}),
    [](const ::testing::TestParamInfo<Failure> &info) { return std::string(info.param.name); });
#endif

} // namespace
} // namespace skinwell::test
