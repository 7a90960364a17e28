#include "platform/DirList.h"
#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/FileOps.h"
#include "platform/WinPath.h"

#include "support/Links.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::TempDir;
using skinwell::test::WorkingDirGuard;

namespace {

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> Names(const std::vector<DirEntry> &entries)
{
    std::vector<std::string> names;
    for (const DirEntry &e : entries)
        names.push_back(e.name);
    return names;
}

using Names_ = std::vector<std::string>;

// The names without regard to their order: Windows lists in the file system's order.
Names_ Sorted(Names_ names)
{
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        const int c = CompareNamesNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

struct PatternCase {
    const char *pattern;
    // In the order of the listing, not just the set of names.
    Names_ expected;
};

void PrintTo(const PatternCase &c, std::ostream *os) { *os << '"' << c.pattern << '"'; }

class Wildcards : public ::testing::TestWithParam<PatternCase> {};

// Folders, files and dot-files alike, matched by the same rules.
TEST_P(Wildcards, ListFolderEntriesMatchingThePattern)
{
    TempDir tmp;
    tmp.Write("Aircraft/a", "");
    tmp.Write("Aircraft/a.b", "");
    tmp.Write("Aircraft/.hidden", "");
    tmp.MakeDir("Aircraft/ZVR_Jet");
    tmp.MakeDir("Aircraft/zvr_jet2");
    tmp.MakeDir("Aircraft/ZVR_My.Plane");
    tmp.Write("Aircraft/x.BMP", "");
    WorkingDirGuard cwd(tmp.Path());

    const PatternCase &c = GetParam();
    EXPECT_EQ(Sorted(Names(ListDirectory(std::string("aircraft\\") + c.pattern))), c.expected);
    for (std::string name : {"a", "a.b", ".hidden", "ZVR_Jet", "zvr_jet2", "ZVR_My.Plane", "x.BMP"}) {
        bool listed = std::find(c.expected.begin(), c.expected.end(), name) != c.expected.end();
        EXPECT_EQ(WildcardMatch(c.pattern, name), listed) << c.pattern << " / " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Wildcards,
    ::testing::Values(PatternCase{"*", {".hidden", "a", "a.b", "x.BMP", "ZVR_Jet", "zvr_jet2", "ZVR_My.Plane"}},
                      PatternCase{"*.*", {".hidden", "a", "a.b", "x.BMP", "ZVR_Jet", "zvr_jet2", "ZVR_My.Plane"}},
                      PatternCase{"*.", {"a", "ZVR_Jet", "zvr_jet2"}},
                      PatternCase{"ZVR_*.", {"ZVR_Jet", "zvr_jet2"}},
                      PatternCase{"zvr_*", {"ZVR_Jet", "zvr_jet2", "ZVR_My.Plane"}},
                      PatternCase{"*.bmp", {"x.BMP"}},
                      PatternCase{"?", {"a"}},
                      PatternCase{"?.?", {"a.b"}},
                      PatternCase{"zvr_jet?", {"zvr_jet2"}},
                      PatternCase{"*.b*", {"a.b", "x.BMP"}},
                      PatternCase{"nothing*", {}}));

#ifndef _WIN32
// Linux: the order NTFS gives, which the program takes "the last entry listed" by; names on the
// disk in UTF-8; symbolic links; Wine's drives.
TEST(DirList, AscendingWithoutRegardToCase)
{
    TempDir tmp;
    for (const char *name : {"Zeta", "alpha", "Beta", "beta2", "_x", "\xC3\xA9t\xC3\xA9"})
        tmp.Write(std::string("d/") + name, "");
    WorkingDirGuard cwd(tmp.Path());
    EXPECT_EQ(Names(ListDirectory("d\\*")), (Names_{"alpha", "Beta", "beta2", "Zeta", "_x", "\xE9t\xE9"}));
}

TEST(DirList, KindsOfEntriesAndLinksNeverFollowed)
{
    TempDir tmp;
    tmp.MakeDir("pkg/texture.A");
    tmp.Write("pkg/installerinfo.txt", "x");
    fs::create_directory_symlink(tmp / "pkg/texture.A", tmp / "pkg/link");
    fs::create_symlink(tmp / "nowhere", tmp / "pkg/dangling");
    WorkingDirGuard cwd(tmp.Path());

    std::vector<DirEntry> entries = ListDirectory("PKG/*");
    ASSERT_EQ(Names(entries), (Names_{"dangling", "installerinfo.txt", "link", "texture.A"}));
    // A link is never marked as a directory, even when it leads to one, so code that descends
    // wherever isDirectory is set does not leave the tree through a link.
    auto kind = [](const DirEntry &e) { return std::pair(e.isDirectory, e.isSymlink); };
    // The link without a target is listed like the others.
    EXPECT_EQ(kind(entries[0]), std::pair(false, true));
    EXPECT_EQ(kind(entries[1]), std::pair(false, false));
    EXPECT_EQ(kind(entries[2]), std::pair(false, true));
    EXPECT_EQ(kind(entries[3]), std::pair(true, false));
}

TEST(DirList, NativeAndDrivePathsAndMissingFolders)
{
    TempDir tmp;
    test::WinePrefix prefix(tmp / "prefix");
    tmp.MakeDir("prefix/drive_c/FS9/Aircraft/ZVR_Jet");
    tmp.Write("images/a.jpg", "");
    // A name with no Windows-1252 form lists with '?' in its place.
    tmp.Write("images/\xE6\x97\xA5.jpg", "");

    EXPECT_EQ(Names(ListDirectory("C:\\fs9\\aircraft\\ZVR_*.")), (Names_{"ZVR_Jet"}));
    EXPECT_EQ(Names(ListDirectory(tmp.Path().string() + "\\images\\*.jpg")),
              (Names_{"?.jpg", "a.jpg"}));
    EXPECT_TRUE(ListDirectory("C:\\missing\\*").empty());
    EXPECT_TRUE(ListDirectory((tmp / "images/a.jpg/*").string()).empty());
    EXPECT_TRUE(ListDirectory((tmp / "images/").string()).empty()); // no pattern, nothing listed
}
#else
// Windows: a junction is a link, listed as a file and never followed.
TEST(DirList, JunctionListedAsALinkAndNeverEntered)
{
    TempDir tmp;
    tmp.Write("outside/victim.bmp", "x");
    tmp.MakeDir("pkg/texture.A");
    if (!test::MakeFolderLink(tmp / "pkg/link", tmp / "outside"))
        GTEST_SKIP() << "this system makes no junctions (Wine)";
    WorkingDirGuard cwd(tmp.Path());
    std::vector<DirEntry> entries = ListDirectory("PKG\\*");
    ASSERT_EQ(Sorted(Names(entries)), (Names_{"link", "texture.A"}));
    for (const DirEntry &e : entries)
        EXPECT_EQ(std::pair(e.isDirectory, e.isSymlink), e.name == "link" ? std::pair(false, true) : std::pair(true, false));
}

// A name with no form in the ANSI code page lists with '?' in its place; a folder path longer
// than MAX_PATH lists; a missing folder lists nothing.
TEST(DirList, WideNamesLongPathsAndMissingFolders)
{
    TempDir tmp;
    tmp.Write("images/a.jpg", "");
    std::ofstream(tmp / "images" / fs::path(L"\u65E5.jpg")) << "";
    EXPECT_EQ(Sorted(Names(ListDirectory(tmp.Path().string() + "\\images\\*.jpg"))), (Names_{"?.jpg", "a.jpg"}));
    std::string deep = tmp.Path().string();
    for (int i = 0; i < 30; ++i) {
        deep += "\\level" + std::to_string(i);
        ASSERT_TRUE(CreateDirectoryLevel(deep)) << deep;
    }
    ASSERT_GT(deep.size(), 260u);
    EXPECT_TRUE(ListDirectoryOrFail(deep + "\\*").empty());
    EXPECT_EQ(Names(ListDirectory(deep.substr(0, deep.rfind('\\')) + "\\*")), (Names_{"level29"}));
    EXPECT_TRUE(ListDirectory(tmp.Path().string() + "\\missing\\*").empty());
}
#endif

// A folder whose files the caller needs: what cannot be listed fails with the platform's text; a
// folder without matching entries lists nothing, as the lenient listing does.
TEST(DirList, ListingThatMustNotFailReportsWhyItFailed)
{
    TempDir tmp;
    tmp.Write("pkg/texture.A/a.bmp", "");
    tmp.MakeDir("pkg/texture.Empty");
    const std::string pkg = tmp.Path().string() + "\\pkg\\";
    // The folder's name is matched without regard to case here too.
    EXPECT_EQ(Names(ListDirectoryOrFail(pkg + "TEXTURE.A\\*.*")), (Names_{"a.bmp"}));
    EXPECT_TRUE(ListDirectoryOrFail(pkg + "texture.Empty\\*.*").empty());
    EXPECT_TRUE(ListDirectoryOrFail(pkg + "texture.A\\*.jpg").empty());

    struct {
        const char *what;
        std::string pattern;
        int error; // the errno the opendir is failed with; 0: not failed
        int code;
    } cases[] = {
        {"missing folder", pkg + "texture.Gone\\*.*", 0, ErrorPathNotFound},
        {"a file for a folder", pkg + "texture.A\\a.bmp\\*.*", 0, ErrorPathNotFound},
        {"no rights", pkg + "texture.A\\*.*", EACCES, ErrorAccessDenied},
        {"failing device", pkg + "texture.A\\*.*", EIO, 1117},
    };
    for (const auto &c : cases) {
        FileFault fault{.failCall = 0, .error = c.error, .only = "opendir"};
        // Only the cases with an errno get the planted fault; the first two fail by themselves
        // because of what is on disk.
        SetFileFault(c.error != 0 ? &fault : nullptr);
        try {
            ListDirectoryOrFail(c.pattern);
            ADD_FAILURE() << c.what << ": listed";
        } catch (const FileError &e) {
            EXPECT_EQ(e.Code(), c.code) << c.what;
            // The exception's text must be the one that belongs to its code, with nothing added.
            EXPECT_EQ(std::string(e.what()), FileErrorText(c.code)) << c.what;
        }
        SetFileFault(nullptr);
        // The lenient listing passes the same failures over.
        if (c.error == 0) {
            // Left to the cases that fail by themselves: the planted fault is cleared by now, so
            // the pattern of the others would list a.bmp.
            EXPECT_TRUE(ListDirectory(c.pattern).empty()) << c.what;
        }
    }
}

} // namespace
