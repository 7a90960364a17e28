// The recursive folder delete used to empty temp.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/DeleteTree.h"
#include "platform/FileOps.h"
#include "support/Links.h"
#include "support/TempDir.h"

namespace skinwell {
namespace {

namespace fs = std::filesystem;

// The three flags are, in order: clear read-only attributes, stop at the first failure, and delete
// the named folder itself as well as its contents.
TEST(DeleteDirectoryTree, MissingAndEmptyFolders)
{
    test::TempDir dir;
    EXPECT_FALSE(DeleteDirectoryTree((dir / "missing").string(), true, false, true));
    dir.Write("file.txt", "x");
    // A path that names a file is refused and the file stays, even with the last flag set.
    EXPECT_FALSE(DeleteDirectoryTree((dir / "file.txt").string(), true, false, true));
    EXPECT_TRUE(fs::exists(dir / "file.txt"));

    dir.MakeDir("keep");
    // With the last flag false an empty folder counts as success and is kept.
    EXPECT_TRUE(DeleteDirectoryTree((dir / "keep").string(), true, false, false));
    EXPECT_TRUE(fs::is_directory(dir / "keep"));
    dir.MakeDir("gone");
    // A trailing backslash on the path must not keep the folder from being found and deleted.
    EXPECT_TRUE(DeleteDirectoryTree((dir / "gone").string() + "\\", true, false, true));
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST(DeleteDirectoryTree, ReadOnlyEntriesNeedResetAttributes)
{
    test::TempDir dir;
    auto fill = [&](const std::string &root) {
        dir.Write(root + "/pack.zip", "zip");
        dir.Write(root + "/P1/texture.a/a.bmp", "a");
        dir.Write(root + "/P1.old/b.bmp", "b");
        dir.Write(root + "/ro.txt", "ro");
        SetReadOnly((dir / root / "ro.txt").string(), true);
        dir.Write(root + "/rofolder/inside.txt", "in");
        SetReadOnly((dir / root / "rofolder" / "inside.txt").string(), true);
        // Comes after inside.txt is written, because on Linux a folder without write permission
        // takes no new entries.
        SetReadOnly((dir / root / "rofolder").string(), true);
        return (dir / root).string();
    };
    // Without resetting, the read-only file stays and so does its folder; the rest goes.
    std::string plain = fill("plain");
    DeleteDirectoryTree(plain, false, false, false);
    EXPECT_TRUE(fs::exists(dir / "plain" / "ro.txt"));
    EXPECT_TRUE(fs::exists(dir / "plain" / "rofolder" / "inside.txt"));
    EXPECT_FALSE(fs::exists(dir / "plain" / "P1"));
    EXPECT_FALSE(fs::exists(dir / "plain" / "pack.zip"));
    // Stopping at the first failure (ro.txt) leaves what comes after it in the listing.
    std::string stop = fill("stop");
    // pack.zip sorts ahead of ro.txt, so it is already gone when the failure ends the run.
    EXPECT_FALSE(DeleteDirectoryTree(stop, false, true, true));
    EXPECT_TRUE(fs::exists(dir / "stop" / "rofolder"));
    EXPECT_FALSE(fs::exists(dir / "stop" / "pack.zip"));

    std::string reset = fill("reset");
    // The same tree now empties completely; the root stays because the last flag is false.
    EXPECT_TRUE(DeleteDirectoryTree(reset, true, false, false));
    EXPECT_TRUE(fs::is_empty(dir / "reset"));
}

TEST(DeleteDirectoryTree, LinksDeletedNeverFollowed)
{
    test::TempDir dir;
    dir.Write("outside/precious.bmp", "keep me");
    // Marks the link's target so that a reset made through a link, as chmod does on Linux, would
    // show up in the last check.
    SetReadOnly((dir / "outside" / "precious.bmp").string(), true);
    dir.MakeDir("temp/P1");
    // A link to a folder (on Windows a junction; Wine makes none), and on Linux links to files.
    test::MakeFolderLink(dir / "temp" / "P1" / "dirlink", dir / "outside");
#ifndef _WIN32
    fs::create_symlink(dir / "outside" / "precious.bmp", dir / "temp" / "filelink.bmp");
    // The target does not exist, so an existence test that follows links would miss this entry and
    // temp would not end up empty.
    fs::create_symlink(dir / "nowhere", dir / "temp" / "dangling");
#endif

    EXPECT_TRUE(DeleteDirectoryTree((dir / "temp").string(), true, false, false));
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
    EXPECT_EQ(dir.Read("outside/precious.bmp"), "keep me");
    EXPECT_TRUE(IsReadOnly((dir / "outside" / "precious.bmp").string()));
}

} // namespace
} // namespace skinwell
