// The local package list: entries of "downloads" without a dot, folders and files alike.
#include "packages/LocalPackages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace skinwell {
namespace {

using test::TempDir;
using test::WorkingDirGuard;

// The order ignores case: "notes" comes before "PkgA", although the byte value of "P" is lower
// than that of "n".
TEST(ListLocalPackages, NamesWithoutADotInListingOrder)
{
    TempDir dir;
    // The default folder is relative, so the working folder must be the temp folder before
    // anything is listed.
    WorkingDirGuard cwd(dir.Path());
    dir.MakeDir("downloads/PkgB");
    dir.MakeDir("downloads/PkgA");
    dir.MakeDir("downloads/Pkg.v2");
    dir.MakeDir("downloads/.hidden");
    dir.Write("downloads/readme.txt", "x");
    dir.Write("downloads/notes", "x");
    dir.Write("downloads/PkgA/inner", "x");

    EXPECT_EQ(ListLocalPackages(), (std::vector<std::string>{"notes", "PkgA", "PkgB"}));
    // Only direct entries count, so "inner" appears here and not in the list above.
    EXPECT_EQ(ListLocalPackages("downloads\\PkgA"), std::vector<std::string>{"inner"});
}

TEST(ListLocalPackages, MissingFolderListsNothing)
{
    TempDir dir;
    WorkingDirGuard cwd(dir.Path());
    EXPECT_TRUE(ListLocalPackages().empty());
}

} // namespace
} // namespace skinwell
