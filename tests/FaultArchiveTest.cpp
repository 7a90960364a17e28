// Damaged and hostile archives: unpacking never crashes, never writes outside its folder, never
// leaves a file with wrong bytes, and an entry that inflates past what it claims cannot fill the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "catalogue/Unzip.h"
#ifndef _WIN32
#include "support/FileSizeLimit.h"
#endif
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

// Bytes that deflate only a little, so the entries' data make up most of the archive.
std::string Noise(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char &c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return bytes;
}

const std::map<std::string, std::string> &PackageFiles()
{
    static const std::map<std::string, std::string> files = {
        {"P1/installerinfo.txt", "[fltsim.xx]\r\ntitle=P1\r\ntexture=C\r\nui_variation=C\r\nproductfolder=Jet\r\ndescription=c\r\n"},
        {"P1/texture.C/a.bmp", Noise(40000, 1)},
        {"P1/texture.C/b.bmp", Noise(30000, 2)},
        {"P1/texture.C/c.cfg", std::string(20000, 'c')},
        {"P2/installerinfo.txt", "[fltsim.xx]\r\ntexture=D\r\ndescription=d\r\n"},
        {"P2/texture.D/d.bmp", Noise(30000, 3)},
    };
    return files;
}

std::string PackageArchive(const TempDir &dir)
{
    ZipMaker zip;
    zip.Folder("P1").Folder("P1/texture.C").Folder("P2").Folder("P2/texture.D");
    bool store = false;
    for (const auto &[name, bytes] : PackageFiles()) {
        zip.File(name, bytes, {.store = store});
        store = !store;
    }
    // Entries that must never be written, whatever is left of the archive.
    zip.File("../up.txt", "escaped").File("P1/../../up2.txt", "escaped").Symlink("P1/texture.C/link", "/etc/passwd");
    const fs::path path = dir / "source.zip";
    zip.Write(path);
    return ReadFile(path);
}

// The archive unpacked in a folder of its own: sandbox/pack.zip and sandbox/temp/.
struct Unpacked {
    UnzipResult result;
    std::map<std::string, std::string> files; // what landed in temp, by path
    bool strays = false;                      // anything beside pack.zip and temp in the sandbox
};

Unpacked Unpack(const TempDir &dir, const std::string &name, const std::string &archive)
{
    const fs::path sandbox = dir.MakeDir(name);
    dir.Write(name + "/pack.zip", archive);
    const fs::path temp = dir.MakeDir(name + "/temp");
    Unpacked out;
    out.result = ExtractArchive((sandbox / "pack.zip").string(), temp.string());
    for (const fs::directory_entry &entry : fs::directory_iterator(sandbox))
        out.strays = out.strays || (entry.path().filename() != "pack.zip" && entry.path().filename() != "temp");
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(temp))
        if (!entry.is_directory())
            out.files[fs::relative(entry.path(), temp).generic_string()] = ReadFile(entry.path());
    return out;
}

// Every file that landed is one of the archive's, whole and with its own bytes.
void ExpectOnlyWholeFiles(const Unpacked &unpacked)
{
    EXPECT_FALSE(unpacked.strays) << "something was written outside the extract folder";
    EXPECT_EQ(static_cast<std::size_t>(unpacked.result.extracted), unpacked.files.size());
    for (const auto &[name, bytes] : unpacked.files) {
        const auto original = PackageFiles().find(name);
        ASSERT_NE(original, PackageFiles().end()) << name;
        EXPECT_TRUE(bytes == original->second) << name << " has " << bytes.size() << " wrong bytes";
    }
}

TEST(FaultArchive, TruncatedOrDamagedAtEveryTenthGivesOnlyWholeFiles)
{
    TempDir dir;
    const std::string archive = PackageArchive(dir);
    const Unpacked whole = Unpack(dir, "whole", archive);
    ASSERT_TRUE(whole.result.readable);
    ASSERT_EQ(whole.files.size(), PackageFiles().size());

    for (int tenth = 0; tenth < 10; ++tenth) {
        const std::size_t at = archive.size() * static_cast<std::size_t>(tenth) / 10;
        {
            SCOPED_TRACE("cut after " + std::to_string(at) + " of " + std::to_string(archive.size()) + " bytes");
            const Unpacked cut = Unpack(dir, "cut" + std::to_string(tenth), archive.substr(0, at));
            ExpectOnlyWholeFiles(cut);
            EXPECT_TRUE(!cut.result.readable || cut.files.size() < PackageFiles().size());
        }
        {
            SCOPED_TRACE("a tenth zeroed from byte " + std::to_string(at));
            std::string damaged = archive;
            std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(at),
                      damaged.begin() + static_cast<std::ptrdiff_t>(std::min(archive.size(), at + archive.size() / 10 + 1)), '\0');
            const Unpacked hurt = Unpack(dir, "zeroed" + std::to_string(tenth), damaged);
            ExpectOnlyWholeFiles(hurt);
            EXPECT_TRUE(!hurt.result.readable || hurt.files.size() < PackageFiles().size());
        }
    }
}

TEST(FaultArchive, EntryInflatingPastItsStatedSizeStopsThere)
{
    TempDir dir;
    ZipMaker zip;
    zip.Folder("P1").File("P1/installerinfo.txt", PackageFiles().at("P1/installerinfo.txt"))
        .Bomb("P1/texture.C/bomb.bmp", 4096, std::uint64_t{64} << 20)
        .File("P1/texture.C/a.bmp", PackageFiles().at("P1/texture.C/a.bmp"));
    zip.Write(dir / "bomb.zip");

    const Unpacked unpacked = Unpack(dir, "bomb", ReadFile(dir / "bomb.zip"));
    EXPECT_FALSE(unpacked.strays);
    EXPECT_TRUE(unpacked.result.readable);
    EXPECT_GE(unpacked.result.skipped, 1);
    const auto bomb = unpacked.files.find("P1/texture.C/bomb.bmp");
    EXPECT_TRUE(bomb == unpacked.files.end() || bomb->second.size() <= 4096) << "the entry ran past its stated size";
    // The honest entries around it still arrive.
    EXPECT_EQ(unpacked.files.count("P1/installerinfo.txt"), 1u);
    EXPECT_TRUE(unpacked.files.count("P1/texture.C/a.bmp") == 1 &&
                unpacked.files.at("P1/texture.C/a.bmp") == PackageFiles().at("P1/texture.C/a.bmp"));
}

#ifndef _WIN32
// (A full disk is made by a file size limit, which Windows has not.)
// A full disk is no damage of the archive: the unpacking stops at the entry that does not fit and
// says why, so that nothing of a package with textures missing is taken for the whole.
TEST(FaultArchive, UnpackingOntoAFullDiskStopsWithTheReasonAndRemovesTheCutOffFile)
{
    TempDir dir;
    ZipMaker zip;
    zip.Folder("P1").File("P1/installerinfo.txt", PackageFiles().at("P1/installerinfo.txt"))
        .File("P1/texture.C/big.bmp", std::string(1 << 20, 'b'))
        .File("P1/texture.C/a.bmp", PackageFiles().at("P1/texture.C/a.bmp"));
    zip.Write(dir / "big.zip");
    const fs::path temp = dir.MakeDir("temp");

    const ChildOutcome outcome = RunWithFileSizeLimit(64 * 1024, [&] {
        const UnzipResult result = ExtractArchive((dir / "big.zip").string(), temp.string());
        return std::to_string(result.readable) + " " + std::to_string(result.extracted) + " " +
               std::to_string(result.skipped) + " error " + std::to_string(result.error);
    });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_EQ(outcome.report, "1 1 0 error 112");
    EXPECT_FALSE(fs::exists(temp / "P1/texture.C/big.bmp")) << "a cut-off file was left";
    EXPECT_EQ(ReadFile(temp / "P1/installerinfo.txt"), PackageFiles().at("P1/installerinfo.txt"));
}
#endif

} // namespace
} // namespace skinwell::test
