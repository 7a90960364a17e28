// An install, an archive's run and a removal killed at every file system call in turn: the
// operation runs in a child process that ends itself at the n-th call (no clean-up, as a kill
// ends it), in a fresh world each time; then the parent repairs as the next start does. Each
// outcome is exactly the state before or exactly the state after, with nothing of the journal
// or the repair left, and a retry then gives exactly what one unkilled run gives. Without the
// journal, some kill leaves a half state, which is what the journal is for.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "install/ArchiveInstall.h"
#include "install/ChangeJournal.h"
#include "install/Install.h"
#include "install/LiveryRemoval.h"
#include "platform/FileFault.h"
#include "platform/FileOps.h"
#include "platform/WinPath.h"
#include "platform/WriterLock.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

using Tree = std::map<std::string, std::string>;

constexpr int KilledExit = 77;

std::string Descriptor(const std::string &livery, const std::string &product)
{
    return Crlf({"[fltsim.xx]", "title=Jet " + livery, "texture=" + livery, "ui_variation=" + livery,
                 "productfolder=" + product, "description=" + livery + " livery"});
}

std::string Section(int number, const std::string &livery)
{
    return Crlf({"[fltsim." + std::to_string(number) + "]", "title=Jet " + livery, "texture=" + livery,
                 "ui_variation=" + livery, ""});
}

const std::string Fs9Root = "C:\\FS9\\Aircraft\\";
const std::string FsxRoot = "C:\\FSX\\SimObjects\\Airplanes\\";
const std::string Fs9 = "C:\\FS9";
const std::string Fsx = "C:\\FSX";

// A prefix with FS9 and FSX: ZVR_Jet in both (in FS9 with the liveries House and Blue, Blue's
// folder holding four files; in FSX with texbase bitmaps), ZVR_Prop in FSX; three packages in
// downloads and their archive in temp.
class World {
public:
    TempDir dir;
    WinePrefix prefix{dir / "prefix"};
    fs::path work = dir.MakeDir("work");
    WorkingDirGuard cwd{work};

    // A child process's view of the world its test made.
    explicit World(const fs::path &existing) : dir(existing) {}

    // With sharedBlue, a third livery of the FS9 ZVR_Jet, "Blue Floats", names Blue's folder too.
    explicit World(bool sharedBlue = false) : dir(TempDir::Place::InMemory)
    {
        const std::string fs9 = "prefix/drive_c/FS9/Aircraft/ZVR_Jet/";
        dir.Write(fs9 + "aircraft.cfg",
                  Section(0, "House") + Section(1, "Blue") +
                      (sharedBlue ? Crlf({"[fltsim.2]", "title=Jet Blue Floats", "texture=\"BLUE\"",
                                          "ui_variation=Blue Floats", ""})
                                  : std::string()) +
                      Crlf({"[General]"}));
        dir.Write(fs9 + "texture.House/a.bmp", "house");
        for (const char *name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
            dir.Write(fs9 + "texture.Blue/" + name, std::string(3000, name[0]));
        const std::string fsx = "prefix/drive_c/FSX/SimObjects/Airplanes/";
        dir.Write(fsx + "ZVR_Jet/aircraft.cfg", "[fltsim.0]\ntitle=Jet House\r\ntexture=House\r\n\r\n[General]\r\n");
        dir.Write(fsx + "ZVR_Jet/texbase/base.bmp", "base");
        dir.Write(fsx + "ZVR_Jet/texbase/fuselage.bmp", "base fuselage");
        dir.Write(fsx + "ZVR_Prop/aircraft.cfg", Section(0, "House") + Crlf({"[General]"}));
        for (const auto &[package, product] : Packages) {
            const std::string folder = std::string("work/downloads/") + package;
            dir.Write(folder + "/installerinfo.txt", Descriptor(package, product));
            dir.Write(folder + "/texture." + package + "/fuselage.bmp", std::string(5000, package[0]));
            dir.Write(folder + "/texture." + package + "/wings.bmp", std::string("wings of ") + package);
            dir.Write(folder + "/texture." + package + "/tail.bmp", std::string("tail of ") + package);
        }
        dir.Write("work/temp/pack.zip", Archive());
    }

    static constexpr std::pair<const char *, const char *> Packages[] = {{"Red", "Jet"}, {"Blue", "Prop"}, {"Green", "Jet"}};

    // The archive of the three packages, made once.
    static const std::string &Archive()
    {
        static const std::string bytes = [] {
            TempDir made;
            ZipMaker zip;
            for (const auto &[package, product] : Packages) {
                const std::string folder = std::string("P") + package + "/";
                zip.File(folder + "installerinfo.txt", Descriptor(package, product));
                zip.File(folder + "texture." + package + "/fuselage.bmp", std::string(5000, package[0]));
                zip.File(folder + "texture." + package + "/wings.bmp", std::string("wings of ") + package);
            }
            zip.Write(made / "pack.zip");
            return ReadFile(made / "pack.zip");
        }();
        return bytes;
    }

    Tree Simulators() const { return TreeOf(prefix.DriveC()); }

    // What the next start does: every ZVR_ aircraft of both simulators repaired.
    std::vector<std::string> Recover() const
    {
        std::vector<std::string> reports = RecoverAircraftRoot(prefix.OnDriveC(Fs9Root));
        std::vector<std::string> more = RecoverAircraftRoot(prefix.OnDriveC(FsxRoot));
        reports.insert(reports.end(), more.begin(), more.end());
        return reports;
    }

    // Before a retry of the archive's run the program empties temp and downloads it again.
    void FreshTemp() const
    {
        fs::remove_all(work / "temp");
        dir.Write("work/temp/pack.zip", Archive());
    }
};

struct KillCase {
    const char *name;
    std::function<void(World &)> work; // throws on failure
    // An install found whole is not retried: installing it again is a second install, by the
    // user's choice. A removal retried finds nothing to remove and changes nothing.
    bool retryWhenDone = false;
    bool freshTempBeforeRetry = false;
    bool sharedBlue = false; // the world's World(sharedBlue)
};

void PrintTo(const KillCase &c, std::ostream *os) { *os << c.name; }

void InstallRed(Simulator simulator, const std::string &installPath)
{
    PackageState state;
    if (!InstallPackage("downloads\\Red", simulator, installPath, state))
        throw std::runtime_error("not installed");
}

const KillCase Cases[] = {
    {"Fs9Install", [](World &w) { InstallRed(Simulator::FS9, w.prefix.OnDriveC(Fs9)); }},
    {"FsxInstallWithTexbase", [](World &w) { InstallRed(Simulator::FSX, w.prefix.OnDriveC(Fsx)); }},
    {"ThreePackageArchive",
     [](World &w) {
         PackageState state;
         InstallDownloadedArchive(CurrentDirectory(), "pack.zip", Simulator::FSX, w.prefix.OnDriveC(Fsx), state);
     },
     false, true},
    {"Removal",
     [](World &w) {
         if (!RemoveLivery(w.prefix.OnDriveC(Fs9Root + "ZVR_Jet"), 1, "Blue"))
             throw std::runtime_error("not removed");
     },
     true},
    // Another livery names the removed one's folder: the folder stays, whatever the kill.
    {"RemovalOfALiveryWhoseFolderIsShared",
     [](World &w) {
         if (!RemoveLivery(w.prefix.OnDriveC(Fs9Root + "ZVR_Jet"), 1, "Blue"))
             throw std::runtime_error("not removed");
     },
     true, false, true},
};

// In a child process: the case named by the first argument in the world of the third, ended at
// the call counted by the second, with the journal kept or not as the fourth says. The exit code:
// KilledExit when it was ended there, 0 when the work ran to its end first, 1 when it failed.
SKINWELL_CHILD_WORK(KilledCase)
{
    World world{fs::path(arguments.at(2))};
    SetChangeJournalEnabled(arguments.at(3) == "journal");
    FileFault fault{.failCall = std::stol(arguments.at(1)), .exitCode = KilledExit};
    SetFileFault(&fault);
    for (const KillCase &c : Cases) {
        if (c.name != arguments.at(0))
            continue;
        try {
            c.work(world);
        } catch (...) {
            return 1;
        }
        return 0;
    }
    return 2;
}

// The work in a child process that ends itself at the given call; the child's exit status:
// KilledExit when it was ended there, 0 when the work ran to its end first, 1 when it failed.
int RunKilledAt(World &world, const KillCase &c, long call)
{
    return RunChild("KilledCase", {c.name, std::to_string(call), world.dir.Path().string(),
                                   ChangeJournalEnabled() ? "journal" : "none"})
        .exitCode;
}

struct Run {
    Tree before, after;
    long halfStates = 0; // kills whose repaired outcome was neither
};

// Kills the work at every call until a run completes; with expectWhole, checks every outcome.
Run KillAtEveryCall(const KillCase &c, bool expectWhole)
{
    Run run;
    {
        World world(c.sharedBlue);
        run.before = world.Simulators();
        c.work(world);
        run.after = world.Simulators();
    }
    EXPECT_NE(run.before, run.after);
    if (c.sharedBlue) {
        EXPECT_EQ(run.after.count("FS9/Aircraft/ZVR_Jet/texture.Blue/a.bmp"), 1u) << "the shared folder went";
    }
    for (long call = 0;; ++call) {
        SCOPED_TRACE("killed at call " + std::to_string(call));
        World world(c.sharedBlue);
        const int status = RunKilledAt(world, c, call);
        EXPECT_TRUE(status == KilledExit || status == 0) << "the child failed (" << status << ")";
        const Tree killed = world.Simulators();
        const std::vector<std::string> reports = world.Recover();
        const Tree repaired = world.Simulators();
        const bool whole = repaired == run.before || repaired == run.after;
        if (!whole)
            ++run.halfStates;
        if (expectWhole) {
            EXPECT_TRUE(whole) << "a half state after the repair";
            if (!reports.empty()) {
                EXPECT_TRUE(killed != run.before && killed != run.after) << "a repair was reported where none was needed";
            }
            // The retry: exactly one unkilled run's result, never a second section or a
            // truncated file kept.
            if (repaired == run.before || c.retryWhenDone) {
                if (c.freshTempBeforeRetry)
                    world.FreshTemp();
                try {
                    c.work(world);
                } catch (const std::exception &e) {
                    EXPECT_TRUE(repaired == run.after) << "the retry failed: " << e.what();
                }
                EXPECT_EQ(world.Simulators(), run.after) << "the retry gave another result";
            }
            if (::testing::Test::HasFailure())
                break;
        }
        if (status == 0)
            break; // the work made fewer calls than that: it ran to its end
    }
    return run;
}

class KillRecovery : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillRecovery, EveryKillIsRepairedToTheStateBeforeOrAfter) { KillAtEveryCall(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Operations, KillRecovery, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same kills without the journal leave half states that nothing repairs: the test above has
// teeth.
TEST(KillRecoveryWithoutJournal, SomeKillsLeaveAHalfState)
{
    SetChangeJournalEnabled(false);
    for (const KillCase &c : {Cases[0], Cases[3]}) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(KillAtEveryCall(c, false).halfStates, 0);
    }
    SetChangeJournalEnabled(true);
}

// The sentence that a repair gives names the livery and the aircraft.
TEST(KillRecoveryReport, NamesWhatWasUndoneOrFinished)
{
    struct Expected {
        const KillCase &c;
        const char *report;
    };
    for (const Expected &e :
         {Expected{Cases[0], "An installation of \"Red\" into ZVR_Jet was interrupted and has been undone."},
          Expected{Cases[3], "A removal of \"Blue\" from ZVR_Jet was interrupted and has been finished."}}) {
        SCOPED_TRACE(e.c.name);
        std::vector<std::string> seen;
        for (long call = 0; seen.empty(); ++call) {
            World world;
            const int status = RunKilledAt(world, e.c, call);
            seen = world.Recover();
            ASSERT_NE(status, 0) << "no kill gave a report";
        }
        EXPECT_EQ(seen, std::vector<std::string>{e.report});
    }
}

// Without a start in between: the next operation that locks the aircraft repairs it first, and
// the repair's sentence waits for the window to show it. Here the retry of an install killed
// after aircraft.cfg named the livery, and a removal of another livery after a removal killed
// after its save.
TEST(KillRecoveryAtLock, TheNextLockOfTheAircraftRepairsFirst)
{
    struct Case {
        const KillCase &killed;
        std::function<void(World &)> next;
        const char *report;
        bool afterKilledWork; // the expected state: next after the killed work, or next alone
    };
    const Case cases[] = {
        {Cases[0], [](World &w) { InstallRed(Simulator::FS9, w.prefix.OnDriveC(Fs9)); },
         "An installation of \"Red\" into ZVR_Jet was interrupted and has been undone.", false},
        {Cases[3], [](World &w) { ASSERT_TRUE(RemoveLivery(w.prefix.OnDriveC(Fs9Root + "ZVR_Jet"), 0, "House")); },
         "A removal of \"Blue\" from ZVR_Jet was interrupted and has been finished.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.killed.name);
        Tree expected;
        {
            World world;
            if (c.afterKilledWork)
                c.killed.work(world);
            c.next(world);
            expected = world.Simulators();
        }
        long calls = 0;
        {
            World world;
            FileFault count;
            SetFileFault(&count);
            c.killed.work(world);
            SetFileFault(nullptr);
            calls = count.calls;
        }
        TakeRecoveryReports();
        bool tried = false;
        // The last kill that leaves the journal with aircraft.cfg already changed.
        for (long call = calls - 1; call >= 0 && !tried; --call) {
            World world;
            const Tree before = world.Simulators();
            if (RunKilledAt(world, c.killed, call) != KilledExit)
                continue;
            const fs::path product = world.prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Jet";
            if (!fs::exists(product / ".aircraft.cfg.journal") ||
                ReadFile(product / "aircraft.cfg") == before.at("FS9/Aircraft/ZVR_Jet/aircraft.cfg"))
                continue;
            tried = true;
            c.next(world);
            EXPECT_EQ(world.Simulators(), expected);
            EXPECT_EQ(TakeRecoveryReports(), std::vector<std::string>{c.report});
        }
        EXPECT_TRUE(tried);
    }
}

// A journal beside an aircraft that another writer holds locked is that writer's, at work now:
// the start passes it by at once, without waiting for the lock or calling it a failed repair,
// and the writer's change is left to it.
TEST(KillRecoveryAtStart, AnAircraftLockedByAWriterAtWorkIsPassedBy)
{
    World world;
    const std::string config = world.prefix.OnDriveC(Fs9Root + "ZVR_Jet\\aircraft.cfg");
    WriterLock writer(config);
    ASSERT_TRUE(writer.Held());
    ChangeJournal journal(SaveTarget(config), ChangeKind::Install, ReadFileBytes(config), NewRunId(), fs::path(), "Red");
    const Tree before = world.Simulators();
    const std::chrono::milliseconds wait = WriterLockWait();
    SetWriterLockWait(std::chrono::seconds(2)); // what a start would otherwise wait for each such aircraft
    const std::vector<std::string> reports = world.Recover();
    SetWriterLockWait(wait);
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(world.Simulators(), before);
    EXPECT_TRUE(journal.Remove());
}

} // namespace
} // namespace skinwell::test
