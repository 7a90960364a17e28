// The folders' index of one operation: it follows every name the operation itself makes or
// removes, so such a name is found in any case at once, and a removed one is gone at once.
#include "platform/FolderIndex.h"

#include "platform/FileOps.h"
#include "platform/WinPath.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::TempDir;
using skinwell::test::WorkingDirGuard;

namespace {

struct Maker {
    const char *how;
    std::function<bool()> make; // makes "temp\Made.X"
};

void PrintTo(const Maker &m, std::ostream *os) { *os << m.how; }

class FolderIndexMakers : public ::testing::TestWithParam<Maker> {
protected:
    TempDir tmp;
    WorkingDirGuard cwd{tmp.Path()};
};

TEST_P(FolderIndexMakers, ANameTheOperationMakesIsFoundInAnyCase)
{
    tmp.Write("source.bmp", "source");
    tmp.MakeDir("temp");
    FolderIndex folders;
    ASSERT_EQ(ResolvePath("temp\\MADE.X").string(), "temp/MADE.X"); // temp is listed now, without it
    ASSERT_TRUE(GetParam().make());
    EXPECT_TRUE(fs::exists(tmp / "temp/Made.X"));
    EXPECT_EQ(ResolvePath("TEMP\\made.x").string(), "temp/Made.X");
    EXPECT_EQ(ResolvePath("temp\\MADE.X\\inside").string(), "temp/Made.X/inside");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderIndexMakers,
    ::testing::Values(Maker{"CreateDirectoryLevel", [] { return CreateDirectoryLevel("temp\\Made.X"); }},
                      Maker{"EnsureDirectoryLevel", [] { return EnsureDirectoryLevel("temp\\Made.X").Ok(); }},
                      Maker{"CopyFileNoOverwrite", [] { return CopyFileNoOverwrite("source.bmp", "temp\\Made.X").Ok(); }},
                      Maker{"NewFile", [] { NewFile file("temp\\Made.X"); return file.Write("x", 1) && file.Keep(); }},
                      Maker{"WriteFileReplacing",
                            [] {
                                WriteFileReplacing("temp\\Made.X", "x");
                                return true;
                            }},
                      Maker{"OutputFile",
                            [] {
                                OutputFile file("temp\\Made.X");
                                file.Close();
                                return true;
                            }}),
    [](const auto &info) { return std::string(info.param.how); });

// A removed file or folder is not found any more, and nothing known below a removed folder is
// used again; a NewFile that is not kept is removed like any other.
TEST(FolderIndex, ANameTheOperationRemovesIsGone)
{
    TempDir tmp;
    tmp.Write("temp/Sub/File.bmp", "x");
    WorkingDirGuard cwd(tmp.Path());
    FolderIndex folders;

    EXPECT_EQ(ResolvePath("temp\\sub\\file.bmp").string(), "temp/Sub/File.bmp");
    ASSERT_TRUE(DeleteFileAt("TEMP\\SUB\\FILE.BMP"));
    EXPECT_EQ(ResolvePath("temp\\sub\\file.bmp").string(), "temp/Sub/file.bmp");
    ASSERT_TRUE(RemoveEmptyDirectory("temp\\SUB"));
    EXPECT_EQ(ResolvePath("temp\\sub\\file.bmp").string(), "temp/sub/file.bmp");
    ASSERT_TRUE(CreateDirectoryLevel("temp\\SUB"));
    EXPECT_EQ(ResolvePath("temp\\sub\\file.bmp").string(), "temp/SUB/file.bmp");

    {
        NewFile unfinished("temp\\sub\\Part.bmp");
        ASSERT_TRUE(unfinished.IsOpen());
        EXPECT_EQ(ResolvePath("temp\\sub\\PART.BMP").string(), "temp/SUB/Part.bmp");
    }
    EXPECT_FALSE(fs::exists(tmp / "temp/SUB/Part.bmp"));
    EXPECT_EQ(ResolvePath("temp\\sub\\PART.BMP").string(), "temp/SUB/PART.BMP");
}

// An operation that runs inside another (an install inside a larger one) shares its index, and
// ending it leaves the outer one in place.
TEST(FolderIndex, AnIndexMadeInsideAnotherJoinsIt)
{
    TempDir tmp;
    tmp.MakeDir("temp");
    WorkingDirGuard cwd(tmp.Path());
    EXPECT_EQ(FolderIndex::Active(), nullptr);
    FolderIndex outer;
    {
        FolderIndex inner;
        EXPECT_EQ(FolderIndex::Active(), &outer);
        ASSERT_EQ(ResolvePath("temp\\NEW").string(), "temp/NEW");
        ASSERT_TRUE(CreateDirectoryLevel("temp\\New"));
    }
    EXPECT_EQ(FolderIndex::Active(), &outer);
    EXPECT_EQ(ResolvePath("temp\\NEW").string(), "temp/New");
}

} // namespace
