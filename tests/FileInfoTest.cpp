// What is at a path, looked at without and through links, and an item held open while it is read.
#include "platform/FileError.h"
#include "platform/FileInfo.h"

#include "support/Links.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::ReadFile;
using skinwell::test::TempDir;

namespace {

TEST(FileInfo, KindsReadOnlyAndSize)
{
    TempDir tmp;
    const fs::path file = tmp.Write("pkg/installerinfo.txt", "12345");
    const fs::path folder = tmp.MakeDir("pkg/texture.A");
    test::MakeReadOnly(tmp.Write("pkg/ro.bmp", "r"));

    EXPECT_EQ(LinkInfo(file).kind, FileKind::File);
    EXPECT_EQ(LinkInfo(file).size, 5);
    EXPECT_FALSE(LinkInfo(file).readOnly);
    EXPECT_TRUE(LinkInfo(tmp / "pkg/ro.bmp").readOnly);
    EXPECT_EQ(PathInfo(folder).kind, FileKind::Folder);
    EXPECT_EQ(PathInfo(folder).size, 0);
    EXPECT_FALSE(LinkInfo(tmp / "pkg/none").Exists());
    EXPECT_FALSE(PathInfo(tmp / "pkg/installerinfo.txt/x").Exists());

    // A link is a link to the look that does not follow it, what it names to the one that does.
    if (test::MakeFolderLink(tmp / "pkg/link", folder)) {
        EXPECT_EQ(LinkInfo(tmp / "pkg/link").kind, FileKind::Link);
        EXPECT_EQ(PathInfo(tmp / "pkg/link").kind, FileKind::Folder);
    }
    const std::optional<std::uint64_t> free = FreeSpaceAt(folder);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
}

// The item read is the one that was opened, and it is held as it was while it is open: on Linux
// through the descriptor whatever its name becomes, on Windows because no one may change its name.
TEST(FileInfo, AnOpenedItemIsTheFileThatIsRead)
{
    TempDir tmp;
    const fs::path item = tmp.Write("Downloads of the user/Skylark.zip", "the archive");
    {
        OpenedItem opened(item);
        ASSERT_EQ(opened.Error(), 0);
        EXPECT_EQ(opened.Kind(), FileKind::File);
        std::error_code ec;
        fs::rename(item, tmp / "Downloads of the user/other.zip", ec);
        if (!ec)
            std::ofstream(item, std::ios::binary) << "another file";
        EXPECT_EQ(ReadFile(opened.ReadPath()), "the archive");
    }
    EXPECT_EQ(OpenedItem(tmp / "Downloads of the user").Kind(), FileKind::Folder);
    EXPECT_EQ(OpenedItem(tmp / "none.zip").Error(), ErrorFileNotFound);
}

} // namespace
