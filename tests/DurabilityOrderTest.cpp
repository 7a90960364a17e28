// The order of an install's and a removal's file calls, recorded through the fault seam's trace:
// the journal is on disk before the first change; every copied file's data, the texture folder
// and the product folder are synced before the rename that makes aircraft.cfg name them; the
// journal goes only after that rename. A removal's save is renamed and its folder synced before
// the first deletion in the texture folder.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "install/Install.h"
#include "install/LiveryRemoval.h"
#include "platform/FileFault.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

struct Call {
    std::string name;
    fs::path path; // what it worked on, canonical
};

void Record(void *context, const char *name, int fd, const char *path)
{
    fs::path on;
    if (fd >= 0) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
        if (n > 0)
            on = std::string(target, static_cast<std::size_t>(n));
    } else if (path) {
        std::error_code ec;
        on = fs::weakly_canonical(path, ec);
    }
    static_cast<std::vector<Call> *>(context)->push_back({name, on});
}

class Calls {
public:
    explicit Calls(const std::function<void()> &work)
    {
        FileFault fault{.trace = Record, .traceContext = &calls_};
        SetFileFault(&fault);
        work();
        SetFileFault(nullptr);
    }

    // The index of the first (or last) call of that name on that path; -1 when none.
    long First(const std::string &name, const fs::path &on, long from = 0) const
    {
        for (std::size_t i = static_cast<std::size_t>(from); i < calls_.size(); ++i)
            if (calls_[i].name == name && calls_[i].path == fs::weakly_canonical(on))
                return static_cast<long>(i);
        return -1;
    }
    long Last(const std::string &name, const fs::path &on, long before) const
    {
        for (long i = before - 1; i >= 0; --i)
            if (calls_[i].name == name && calls_[i].path == fs::weakly_canonical(on))
                return i;
        return -1;
    }
    // The first call of that name on anything inside a folder.
    long FirstInside(const std::string &name, const fs::path &folder) const
    {
        const fs::path canonical = fs::weakly_canonical(folder);
        for (std::size_t i = 0; i < calls_.size(); ++i)
            if (calls_[i].name == name && calls_[i].path.parent_path() == canonical)
                return static_cast<long>(i);
        return -1;
    }

private:
    std::vector<Call> calls_;
};

struct InstallOrderCase {
    const char *name;
    Simulator simulator;
    const char *installPath;
    const char *root; // below drive_c
    int smallFiles;   // besides big.bmp, of 9,000 bytes
};

void PrintTo(const InstallOrderCase &c, std::ostream *os) { *os << c.name; }

class InstallOrder : public ::testing::TestWithParam<InstallOrderCase> {};

TEST_P(InstallOrder, CopiesAreOnDiskBeforeAircraftCfgNamesThem)
{
    const InstallOrderCase &c = GetParam();
    TempDir dir;
    WinePrefix prefix(dir / "prefix");
    WorkingDirGuard cwd(dir.MakeDir("work"));
    const fs::path product = prefix.DriveC() / c.root / "ZVR_Jet";
    dir.Write(fs::relative(product / "aircraft.cfg", dir.Path()).string(), Crlf({"[fltsim.0]", "title=A", "", "[General]"}));
    dir.Write(fs::relative(product / "texbase" / "base.bmp", dir.Path()).string(), "base");
    dir.Write("work/downloads/Red/installerinfo.txt",
              Crlf({"[fltsim.xx]", "title=Red", "texture=Red", "ui_variation=Red", "productfolder=Jet"}));
    std::vector<std::string> copies = {"big.bmp"};
    dir.Write("work/downloads/Red/texture.Red/big.bmp", std::string(600000, 'b'));
    for (int i = 0; i < c.smallFiles; ++i) {
        copies.push_back("s" + std::to_string(i) + ".bmp");
        dir.Write("work/downloads/Red/texture.Red/" + copies.back(), std::string(9000, 's'));
    }
    if (c.simulator == Simulator::FSX)
        copies.push_back("base.bmp");

    PackageState state;
    const Calls calls([&] { InstallPackage("downloads\\Red", c.simulator, c.installPath, state); });

    const fs::path config = product / "aircraft.cfg", journal = product / ".aircraft.cfg.journal";
    const fs::path folder = product / "texture.Red";
    const long named = calls.First("rename", config);
    ASSERT_GE(named, 0);
    // A large copy's write-back starts as soon as it is written, so the sync waits for little.
    EXPECT_GE(calls.First("sync_file_range", folder / "big.bmp"), 0);
    const long fileSystemSynced = calls.Last("syncfs", folder, named);
    if (copies.size() > 16) {
        // Many copies: one sync of their file system before aircraft.cfg names them.
        EXPECT_GE(fileSystemSynced, 0) << "not synced before aircraft.cfg names them";
    } else {
        EXPECT_EQ(fileSystemSynced, -1);
        for (const std::string &copy : copies) {
            SCOPED_TRACE(copy);
            ASSERT_TRUE(fs::exists(folder / copy));
            EXPECT_GE(calls.Last("fsync", folder / copy, named), 0) << "not synced before aircraft.cfg names it";
        }
        EXPECT_GE(calls.Last("fsync", folder, named), 0) << "the texture folder's names";
        EXPECT_GE(calls.Last("fsync", product, named), 0) << "the texture folder's own name";
    }
    EXPECT_GE(calls.First("fsync", product, named), named) << "the rename itself";

    // The journal: synced with its folder before the first change, removed after the rename.
    const long firstChange = calls.First("mkdir", folder);
    ASSERT_GE(firstChange, 0);
    const long journalSynced = calls.First("fsync", journal);
    EXPECT_GE(journalSynced, 0);
    EXPECT_LT(journalSynced, firstChange);
    const long journalNamed = calls.First("fsync", product, journalSynced);
    EXPECT_GT(journalNamed, journalSynced);
    EXPECT_LT(journalNamed, firstChange);
    // What the install creates is appended and synced before it is made.
    EXPECT_GT(calls.Last("fsync", journal, firstChange), journalNamed);
    EXPECT_GT(calls.First("unlink", journal), named);
    EXPECT_FALSE(fs::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Simulators, InstallOrder,
                         ::testing::Values(InstallOrderCase{"FS9", Simulator::FS9, "C:\\FS9", "FS9/Aircraft", 3},
                                           InstallOrderCase{"FSX", Simulator::FSX, "C:\\FSX", "FSX/SimObjects/Airplanes", 3},
                                           InstallOrderCase{"ManyFiles", Simulator::FS9, "C:\\FS9", "FS9/Aircraft", 30}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RemovalOrder, TheSaveIsOnDiskBeforeTheFirstDeletion)
{
    TempDir dir;
    const fs::path product = dir.MakeDir("ZVR_Jet");
    dir.Write("ZVR_Jet/aircraft.cfg", Crlf({"[fltsim.0]", "title=Red", "texture=Red", "ui_variation=Red", "", "[General]"}));
    for (const char *name : {"a.bmp", "b.bmp"})
        dir.Write(std::string("ZVR_Jet/texture.Red/") + name, name);

    const Calls calls([&] { ASSERT_TRUE(RemoveLivery(product.string(), 0, "Red")); });

    const fs::path journal = product / ".aircraft.cfg.journal";
    const long saved = calls.First("rename", product / "aircraft.cfg");
    const long firstDeletion = calls.FirstInside("unlink", product / "texture.Red");
    ASSERT_GE(saved, 0);
    ASSERT_GT(firstDeletion, saved);
    EXPECT_GE(calls.Last("fsync", journal, saved), 0) << "the journal before the save";
    const long folderSynced = calls.First("fsync", product, saved);
    EXPECT_GT(folderSynced, saved);
    EXPECT_LT(folderSynced, firstDeletion) << "the save is durable before the first deletion";
    EXPECT_GT(calls.First("unlink", journal), firstDeletion);
    EXPECT_FALSE(fs::exists(product / "texture.Red"));
    EXPECT_FALSE(fs::exists(journal));
}

// The journal's removal is not waited for, so what the removal deleted must be on disk before
// it: a journal that a power cut brings back then finds the removal done, and no folder can come
// back without the journal that finishes its deletion.
TEST(RemovalOrder, TheJournalGoesOnceTheDeletionIsOnDisk)
{
    TempDir dir;
    const fs::path product = dir.MakeDir("ZVR_Jet");
    dir.Write("ZVR_Jet/aircraft.cfg", Crlf({"[fltsim.0]", "title=Red", "texture=Red", "ui_variation=Red", "", "[General]"}));
    dir.Write("ZVR_Jet/texture.Red/a.bmp", "a");

    const Calls calls([&] { ASSERT_TRUE(RemoveLivery(product.string(), 0, "Red")); });

    const long folderGone = calls.First("rmdir", product / "texture.Red");
    const long journalGone = calls.First("unlink", product / ".aircraft.cfg.journal");
    ASSERT_GE(folderGone, 0);
    ASSERT_GT(journalGone, folderGone);
    const long synced = calls.First("fsync", product, folderGone);
    EXPECT_GT(synced, folderGone);
    EXPECT_LT(synced, journalGone) << "the folder's deletion is durable before the journal goes";
}

} // namespace
} // namespace skinwell::test
