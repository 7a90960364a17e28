// Unpacking livery archives: real zip files into real folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include "catalogue/Unzip.h"
#include "platform/DirList.h"
#include "platform/FileInfo.h"
#include "platform/FileOps.h"
#include "support/Links.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace skinwell {
namespace {

namespace fs = std::filesystem;
using test::ZipEntryOptions;
using test::ZipMaker;

// temp/ to extract into, with an "outside" folder beside it that must stay untouched.
struct Unpack : ::testing::Test {
    test::TempDir dir;
    fs::path temp = dir.MakeDir("temp");
    fs::path archive = dir / "temp" / "pack.zip";

    UnzipResult Extract() { return ExtractArchive(archive.string(), temp.string() + "\\"); }
    // Everything below the test folder except the archive, as relative paths.
    std::vector<std::string> Tree() const
    {
        std::vector<std::string> paths;
        for (const auto &e : fs::recursive_directory_iterator(dir.Path()))
            if (e.path() != archive)
                paths.push_back(e.path().lexically_relative(dir.Path()).generic_string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(Unpack, FoldersRecreatedAndFilesWritten)
{
    ZipMaker()
        .Folder("P1")
        .File("P1/installerinfo.txt", "productfolder=Jet\r\n")
        .File("P1/texture.red/a.bmp", std::string(50000, 'x'))
        .File("P2/sub/deep/b.bmp", "bb", {.store = true})
        .Folder("Empty")
        .Write(archive);
    UnzipResult r = Extract();
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.extracted, 3);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(dir.Read("temp/P1/installerinfo.txt"), "productfolder=Jet\r\n");
    EXPECT_EQ(dir.Read("temp/P1/texture.red/a.bmp"), std::string(50000, 'x'));
    EXPECT_EQ(dir.Read("temp/P2/sub/deep/b.bmp"), "bb");
    EXPECT_TRUE(fs::is_directory(temp / "Empty"));
}

TEST_F(Unpack, ExistingFilesLeftAsTheyAre)
{
    dir.Write("temp/P1/installerinfo.txt", "mine");
    dir.Write("temp/P1/TEXTURE.RED/A.BMP", "mine too"); // the same file, as Windows matches names
    ZipMaker()
        .File("P1/installerinfo.txt", "theirs")
        .File("P1/texture.red/a.bmp", "theirs")
        .File("P1/new.txt", "new")
        .Write(archive);
    UnzipResult r = Extract();
    EXPECT_EQ(r.extracted, 1);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(dir.Read("temp/P1/installerinfo.txt"), "mine");
    EXPECT_EQ(dir.Read("temp/P1/TEXTURE.RED/A.BMP"), "mine too");
    EXPECT_EQ(dir.Read("temp/P1/new.txt"), "new");
}

// Windows has one name for "Fuselage.bmp" and "FUSELAGE.BMP": entries whose paths differ only in
// case, folders included, unpack into one folder and one file, the first entry's; a later one is
// skipped as an existing file is.
TEST_F(Unpack, EntriesDifferingOnlyInCaseUnpackToOneFile)
{
    ZipMaker()
        .File("P1/Texture.Red/Fuselage.bmp", "first")
        .File("p1/TEXTURE.RED/FUSELAGE.BMP", "second")
        .Folder("P1/texture.red")
        .File("p1/texture.red/glass.bmp", "glass")
        .File("P1/Texture.Red/GLASS.BMP", "glass again")
        .Write(archive);
    UnzipResult r = Extract();
    EXPECT_EQ(r.extracted, 2);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(Tree(), (std::vector<std::string>{"temp", "temp/P1", "temp/P1/Texture.Red", "temp/P1/Texture.Red/Fuselage.bmp",
                                                "temp/P1/Texture.Red/glass.bmp"}));
    EXPECT_EQ(dir.Read("temp/P1/Texture.Red/Fuselage.bmp"), "first");
    EXPECT_EQ(dir.Read("temp/P1/Texture.Red/glass.bmp"), "glass");
}

TEST_F(Unpack, ReadOnlyRestoredFromDosAndUnixAttributes)
{
    using A = ZipEntryOptions::Attributes;
    ZipMaker()
        .File("dos-ro.txt", "1", {.attributes = A::Dos, .readOnly = true})
        .File("dos-rw.txt", "2", {.attributes = A::Dos})
        .File("unix-ro.txt", "3", {.attributes = A::Unix, .readOnly = true})
        .File("unix-rw.txt", "4", {.attributes = A::Unix})
        .Folder("ro-folder", {.attributes = A::Dos, .readOnly = true})
        .File("ro-folder/inside.txt", "5")
        .Write(archive);
    EXPECT_EQ(Extract().extracted, 5);
    std::string t = temp.string() + "\\";
    EXPECT_TRUE(IsReadOnly(t + "dos-ro.txt"));
    EXPECT_FALSE(IsReadOnly(t + "dos-rw.txt"));
    EXPECT_TRUE(IsReadOnly(t + "unix-ro.txt"));
    EXPECT_FALSE(IsReadOnly(t + "unix-rw.txt"));
    EXPECT_EQ(dir.Read("temp/ro-folder/inside.txt"), "5");
}

TEST_F(Unpack, NothingWrittenOutsideTheFolder)
{
    dir.MakeDir("outside");
    const std::string outside = (dir / "outside").string();
    // Left over in temp: a link to a folder (on Windows a junction; Wine makes none).
    const bool linked = test::MakeFolderLink(temp / "oldlink", dir / "outside");
    ZipMaker()
        .File("../escaped.txt", "x")
        .File("P1/../../escaped2.txt", "x")
        .File("..\\escaped3.txt", "x")
        .File("P1/.../x.txt", "x")
        .File(outside + "/absolute.txt", "x")
        .File("\\outside\\absolute2.txt", "x")
        .File("C:/drive.txt", "x")
        .File("C:drive2.txt", "x")
        .Symlink("link", outside)
        .File("link/through.txt", "x")
        .File("oldlink/through2.txt", "x")
        .Symlink("filelink", outside + "/target.txt")
        .File("P1/kept.txt", "fine")
        .Write(archive);
    UnzipResult r = Extract();
    EXPECT_TRUE(r.readable);
    // P1/kept.txt and the plain "link/through.txt" (folder "link" made here); where no link could be
    // left over, "oldlink/through2.txt" is a plain entry too.
    EXPECT_EQ(r.extracted, linked ? 2 : 3);
    EXPECT_EQ(r.skipped, linked ? 11 : 10);
    std::vector<std::string> tree = {"outside", "temp", "temp/P1", "temp/P1/kept.txt", "temp/link",
                                     "temp/link/through.txt", "temp/oldlink"};
    if (linked)
        EXPECT_EQ(LinkInfo(temp / "oldlink").kind, FileKind::Link);
    else
        tree.push_back("temp/oldlink/through2.txt");
    EXPECT_EQ(Tree(), tree);
    EXPECT_FALSE(fs::exists(dir / "outside" / "through2.txt"));
}

TEST_F(Unpack, BombStopsAtItsStatedSize)
{
    ZipMaker().Bomb("P1/bomb.bmp", 1000, 20 * 1024 * 1024).File("P1/after.txt", "after").Write(archive);
    EXPECT_GT(fs::file_size(archive), 1000u); // the deflated data is real and larger than stated
    UnzipResult r = Extract();
    EXPECT_EQ(r.extracted, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_FALSE(fs::exists(temp / "P1" / "bomb.bmp"));
    EXPECT_EQ(dir.Read("temp/P1/after.txt"), "after");

#ifndef _WIN32
    // The outcome alone would look the same if the whole bomb were written and the size checked
    // only at its end. In a child whose files may not grow past the stated size, any write beyond
    // it ends the child with SIGXFSZ. (Windows limits no file's size.)
    const std::string again = (dir / "again").string();
    fs::create_directory(again);
    auto extractWithinStatedSize = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        UnzipResult child = ExtractArchive(archive.string(), again + "\\");
        std::_Exit(child.extracted == 1 && child.skipped == 1 ? 0 : 1);
    };
    EXPECT_EXIT(extractWithinStatedSize(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(Unpack, DamagedArchivesNeverCrash)
{
    // Noise, so the deflated data is about as long as the file.
    std::string big(300000, '\0');
    std::uint64_t x = 88172645463325252u;
    for (char &c : big) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    ZipMaker().File("P1/a.bmp", big).File("P1/b.bmp", big).Write(archive);
    std::uintmax_t size = fs::file_size(archive);

    // Cut inside the second entry's data: the central directory is gone.
    test::TruncateFile(archive, size * 3 / 4);
    UnzipResult cut = Extract();
    EXPECT_FALSE(cut.readable);

    // A byte changed inside the first entry's data: its partial file is removed, the rest stays.
    ZipMaker().File("P1/a.bmp", big).File("P1/b.bmp", "fine").Write(archive);
    {
        std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(5000);
        f.put('\x5A');
    }
    UnzipResult flipped = Extract();
    EXPECT_TRUE(flipped.readable);
    EXPECT_FALSE(fs::exists(temp / "P1" / "a.bmp"));
    EXPECT_EQ(dir.Read("temp/P1/b.bmp"), "fine");

    std::ofstream(archive, std::ios::trunc) << "<html>404 Not Found</html>";
    EXPECT_FALSE(Extract().readable);
    fs::remove(archive);
    EXPECT_FALSE(Extract().readable);
}

TEST_F(Unpack, NamesAsTheProgramListsThem)
{
    ZipMaker()
        .File("Caf\xE9 1/a.txt", "1252")                       // Windows-1252 bytes, no flag
        .File("Na\xC3\xAFve/b.txt", "utf8", {.utf8Flag = true}) // UTF-8, flagged
        .Write(archive);
    EXPECT_EQ(Extract().extracted, 2);
    std::vector<std::string> names;
    for (const DirEntry &e : ListDirectory(temp.string() + "\\*."))
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Caf\xE9 1", "Na\xEFve"}));
    EXPECT_TRUE(FileExists(temp.string() + "\\Caf\xE9 1\\a.txt"));
}


// An archive of more entries than libzip is given at once is read a part at a time: every entry
// is unpacked as from a small archive, names matched across the parts; and a central directory
// damaged in a later part makes the archive unreadable before anything is written, as a small
// archive's does.
TEST_F(Unpack, AnArchiveOfManyEntriesUnpacksAsOneOfFew)
{
    constexpr int Count = 5000; // two parts and a bit
    auto name = [](int i) {
        char text[40];
        std::snprintf(text, sizeof text, "P1/texture.red/t%04d.bmp", i);
        return std::string(text);
    };
    ZipMaker zip;
    zip.Folder("P1/texture.red");
    for (int i = 0; i < Count; ++i)
        zip.File(name(i), name(i), {.readOnly = i == 4500});
    zip.File("P1/TEXTURE.RED/T0001.BMP", "again").File("../outside.bmp", "out");
    zip.Write(archive);
    UnzipResult r = Extract();
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.extracted, Count);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(r.error, 0);
    std::vector<std::string> expected = {"temp", "temp/P1", "temp/P1/texture.red"};
    for (int i = 0; i < Count; ++i)
        expected.push_back("temp/" + name(i));
    EXPECT_EQ(Tree(), expected);
    for (int i : {0, 1, 2047, 2048, 2049, 4500, Count - 1})
        EXPECT_EQ(dir.Read("temp/" + name(i)), name(i));
    EXPECT_TRUE(IsReadOnly(temp.string() + "\\" + name(4500)));
    EXPECT_FALSE(IsReadOnly(temp.string() + "\\" + name(4499)));

    // A central directory entry's signature spoilt in the last part.
    SetReadOnly(temp.string() + "\\" + name(4500), false); // Windows removes no read-only file
    fs::remove_all(temp / "P1");
    std::string bytes = dir.Read("temp/pack.zip");
    const std::size_t last = bytes.rfind(std::string("PK\1\2", 4));
    ASSERT_NE(last, std::string::npos);
    bytes[last + 3] = '\x7F';
    dir.Write("temp/pack.zip", bytes);
    UnzipResult spoilt = Extract();
    EXPECT_FALSE(spoilt.readable);
    EXPECT_FALSE(fs::exists(temp / "P1"));
}

} // namespace
} // namespace skinwell
