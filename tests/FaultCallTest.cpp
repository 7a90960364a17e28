// Every file system call of an install failed in turn, as a full disk or a failing device fails
// it: each outcome is either the state from before with a failure reported, or the complete new
// state; never a livery half installed and taken for done. The same for unpacking an archive:
// a failure is reported, or every file is there.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "catalogue/Unzip.h"
#include "install/Install.h"
#include "platform/FileFault.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

using Tree = std::map<std::string, std::string>;

std::string Descriptor(const std::string &livery, const std::string &product)
{
    return "[fltsim.xx]\r\ntitle=Jet " + livery + "\r\ntexture=" + livery + "\r\nui_variation=" + livery +
           "\r\nproductfolder=" + product + "\r\ndescription=" + livery + " livery\r\n";
}

// An FSX prefix with two products, and three packages in the working folder's downloads.
void BuildWorld(const TempDir &dir)
{
    const std::string airplanes = "prefix/drive_c/FSX/SimObjects/Airplanes/";
    dir.Write(airplanes + "ZVR_Jet/aircraft.cfg", "[fltsim.0]\ntitle=Jet House\r\ntexture=House\r\n\r\n[General]\r\n");
    dir.Write(airplanes + "ZVR_Jet/texbase/base.bmp", "base");
    dir.Write(airplanes + "ZVR_Jet/texbase/fuselage.bmp", "base fuselage");
    dir.Write(airplanes + "ZVR_Prop/aircraft.cfg", "[fltsim.0]\r\ntitle=Prop House\r\n\r\n[General]\r\n");
    for (const auto &[package, product] : {std::pair{"Red", "Jet"}, {"Blue", "Prop"}, {"Green", "Jet"}}) {
        const std::string folder = std::string("work/downloads/") + package;
        dir.Write(folder + "/installerinfo.txt", Descriptor(package, product));
        dir.Write(folder + "/texture." + package + "/fuselage.bmp", std::string(5000, package[0]));
        dir.Write(folder + "/texture." + package + "/wings.bmp", std::string("wings of ") + package);
    }
}

struct Outcome {
    std::string failure; // the text of what the work threw; empty when it threw nothing
    Tree simulator;      // the prefix's drive C afterwards
};

// Where the world's FSX is, as the program is given it: C:\FSX of the world's prefix.
std::string FsxPath;

// The work in a fresh world, with the plan's call failing.
Outcome RunWithFault(FileFault &fault, const std::function<void()> &work)
{
    TempDir dir(TempDir::Place::InMemory);
    BuildWorld(dir);
    WinePrefix prefix(dir / "prefix");
    FsxPath = prefix.OnDriveC("C:\\FSX");
    WorkingDirGuard cwd(dir / "work");
    Outcome outcome;
    SetFileFault(&fault);
    try {
        work();
    } catch (const std::exception &e) {
        outcome.failure = e.what();
        if (outcome.failure.empty())
            outcome.failure = "(a failure without text)";
    }
    SetFileFault(nullptr);
    outcome.simulator = TreeOf(prefix.DriveC());
    return outcome;
}

struct InstallCase {
    const char *name;
    std::function<void()> work;
};

void PrintTo(const InstallCase &c, std::ostream *os) { *os << c.name; }

class EveryCallFailed : public ::testing::TestWithParam<InstallCase> {};

TEST_P(EveryCallFailed, LeavesTheOldStateWithAFailureOrTheWholeNewOne)
{
    FileFault none;
    const Outcome clean = RunWithFault(none, GetParam().work);
    ASSERT_EQ(clean.failure, "");
    FileFault nothing{.failCall = 0, .error = ENOSPC};
    const Outcome old = RunWithFault(nothing, [] {});
    ASSERT_NE(clean.simulator, old.simulator);

    std::set<std::string> failedCalls;
    for (int error : {ENOSPC, EIO}) {
        for (long call = 0;; ++call) {
            SCOPED_TRACE("call " + std::to_string(call) + " failing with errno " + std::to_string(error));
            FileFault fault{.failCall = call, .error = error};
            const Outcome outcome = RunWithFault(fault, GetParam().work);
            if (!fault.failed) {
                // The install made fewer calls than that: this run had no fault at all.
                EXPECT_EQ(outcome.failure, "");
                EXPECT_EQ(outcome.simulator, clean.simulator);
                break;
            }
            failedCalls.insert(fault.failed);
            SCOPED_TRACE(std::string("the call is ") + fault.failed);
            if (outcome.failure.empty())
                EXPECT_EQ(outcome.simulator, clean.simulator) << "a failed call was passed over, half done";
            else
                EXPECT_EQ(outcome.simulator, old.simulator) << outcome.failure;
            if (HasFailure())
                return;
        }
    }
    // The calls that write, copy and rename all go through the seam.
    // The calls that write, copy and rename all go through the seam (on Windows under the names of
    // the Linux calls they stand for; a copy there is read and written).
    std::vector<const char *> calls = {"open", "read", "write", "fsync", "close", "rename", "mkdir", "flock"};
#ifndef _WIN32
    calls.push_back("copy_file_range");
#endif
    for (const char *call : calls)
        EXPECT_EQ(failedCalls.count(call), 1u) << call << " was never failed";
}

void InstallOne(const char *package)
{
    PackageState state;
    InstallPackage(std::string("downloads\\") + package, Simulator::FSX, FsxPath, state);
}

INSTANTIATE_TEST_SUITE_P(
    Installs, EveryCallFailed,
    ::testing::Values(InstallCase{"OnePackage", [] { InstallOne("Red"); }},
                      InstallCase{"ThreePackagesOfOneArchive",
                                  [] {
                                      PackageState state;
                                      InstallAllOrNothing([&](InstallRun &run) {
                                          for (const char *package : {"downloads\\Red", "downloads\\Blue", "downloads\\Green"})
                                              InstallPackage(package, Simulator::FSX, FsxPath, state, run);
                                      });
                                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// Unpacking with each of its calls failed in turn: the failure is reported, or every entry is
// there; and a file that is there is whole.
TEST(EveryUnpackCallFailed, ReportsTheFailureOrUnpacksEverything)
{
    TempDir dir;
    ZipMaker zip;
    std::map<std::string, std::string> files = {
        {"P1/installerinfo.txt", Descriptor("Red", "Jet")},
        {"P1/texture.Red/a.bmp", std::string(30000, 'a')},
        {"P1/texture.Red/b.bmp", "b"},
        {"P2/installerinfo.txt", Descriptor("Blue", "Jet")},
        {"P2/texture.Blue/c.bmp", std::string(20000, 'c')},
    };
    for (const auto &[name, bytes] : files)
        zip.File(name, bytes, {.readOnly = name.ends_with("b.bmp")});
    zip.Write(dir / "pack.zip");

    for (long call = 0;; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        const fs::path temp = dir / ("temp" + std::to_string(call));
        fs::create_directory(temp);
        FileFault fault{.failCall = call, .error = ENOSPC};
        SetFileFault(&fault);
        const UnzipResult result = ExtractArchive((dir / "pack.zip").string(), temp.string());
        SetFileFault(nullptr);
        std::map<std::string, std::string> unpacked;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(temp))
            if (!entry.is_directory())
                unpacked[fs::relative(entry.path(), temp).generic_string()] = ReadFile(entry.path());

        EXPECT_TRUE(result.readable);
        for (const auto &[name, bytes] : unpacked)
            EXPECT_TRUE(files.count(name) && files.at(name) == bytes) << name << " is not whole";
        if (result.error == 0) {
            EXPECT_EQ(unpacked, files) << (fault.failed ? fault.failed : "no call") << " failed and was passed over";
        }
        if (!fault.failed || HasFailure())
            break;
    }
}

} // namespace
} // namespace skinwell::test
