// One Skinwell per working folder: the lock on the folder, whatever its name's bytes, and the
// record .skinwell.lock, which replaces whatever stands at its name and never follows it.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/InstanceLock.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

void WriteAt(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string OwnRecord() { return std::to_string(::getpid()) + "\n"; }

// A symbolic link. On Windows by the system's own call (MinGW's C++ library makes none), which
// needs the right to make links: without it the case is skipped.
void MakeLink(const fs::path &target, const fs::path &link)
{
#ifdef _WIN32
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "this user may not make symbolic links (error " << GetLastError() << ")";
#else
    fs::create_symlink(target, link);
#endif
}

// Takes the instance lock of the folder named by the argument, says "held <process id>" (or
// "not held"), and holds it until it is killed.
SKINWELL_CHILD_WORK(HoldInstanceLock)
{
    InstanceLock lock(arguments.at(0));
    TellParent(lock.Held() ? "held " + std::to_string(::getpid()) : "not held");
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// What stands at the record's name before the start: made in the working folder, with a file
// outside it that a link may point at.
struct Before {
    const char *name;
    void (*make)(const fs::path &work, const fs::path &outside);
};

void PrintTo(const Before &before, std::ostream *out) { *out << before.name; }

class LockFileBefore : public ::testing::TestWithParam<Before> {};

std::string TestName(const ::testing::TestParamInfo<Before> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

TEST_P(LockFileBefore, IsReplacedByTheHoldersRecordAndNothingIsFollowed)
{
    TempDir dir;
    const fs::path work = dir.MakeDir("work");
    const fs::path outside = dir.Write("outside.txt", "the user's file\n");
    GetParam().make(work, outside);
    if (IsSkipped())
        return;
    {
        InstanceLock lock(work);
        ASSERT_TRUE(lock.Held());
        const fs::path record = work / InstanceLockFileName;
        EXPECT_EQ(fs::symlink_status(record).type(), fs::file_type::regular);
        EXPECT_EQ(ReadFile(record), OwnRecord());
        // Only the record is added to the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
        // A second start in the folder, also by another path to it, finds it held.
        InstanceLock second(dir.Path() / "work" / ".." / "work");
        EXPECT_EQ(second.GetState(), InstanceLock::State::HeldElsewhere);
        EXPECT_EQ(second.Device(), lock.Device());
        EXPECT_EQ(second.Inode(), lock.Inode());
        EXPECT_EQ(ReadFile(record), OwnRecord());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / InstanceLockFileName)));
    EXPECT_EQ(ReadFile(outside), "the user's file\n");
    EXPECT_TRUE(fs::is_empty(work));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockFileBefore,
    ::testing::Values(
        Before{"nothing", [](const fs::path &, const fs::path &) {}},
        Before{"a record left by a crash",
               [](const fs::path &work, const fs::path &) { WriteAt(work / ".skinwell.lock", "999999999\n"); }},
        Before{"a dangling link",
               [](const fs::path &work, const fs::path &) { MakeLink(work / "gone", work / ".skinwell.lock"); }},
        Before{"a link to a file of the user's",
               [](const fs::path &work, const fs::path &outside) { MakeLink(outside, work / ".skinwell.lock"); }},
        Before{"the new file of a start killed before its rename",
               [](const fs::path &work, const fs::path &) { WriteAt(work / ".skinwell.lock.a1b2c3", "4242\n"); }}),
    TestName);

#ifndef _WIN32
// A pipe and a device, which only Linux has in its folders.
INSTANTIATE_TEST_SUITE_P(
    Devices, LockFileBefore,
    ::testing::Values(
        Before{"a FIFO",
               [](const fs::path &work, const fs::path &) { ASSERT_EQ(::mkfifo((work / ".skinwell.lock").c_str(), 0644), 0); }},
        Before{"a link to /dev/zero",
               [](const fs::path &work, const fs::path &) { fs::create_symlink("/dev/zero", work / ".skinwell.lock"); }}),
    TestName);
#endif

#ifndef _WIN32
// The working folder's name holds a byte that is not UTF-8: the folder is locked by its bytes.
// (Windows names are UTF-16: no name is without its characters there.)
TEST(InstanceLock, FolderWhoseNameIsNotUtf8)
{
    TempDir dir;
    const fs::path work = dir.Path() / std::string("caf\xe9");
    fs::create_directory(work);
    fs::create_directory(dir.Path() / std::string("caf\xef\xbf\xbd")); // what a decoded name would give
    InstanceLock lock(work);
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(ReadFile(work / InstanceLockFileName), OwnRecord());
    EXPECT_EQ(InstanceLock(work).GetState(), InstanceLock::State::HeldElsewhere);
    // The folder whose name is the decoded one is another folder.
    EXPECT_TRUE(InstanceLock(dir.Path() / std::string("caf\xef\xbf\xbd")).Held());
    // Relative to the working folder, as the program starts.
    WorkingDirGuard cwd(work);
    EXPECT_EQ(InstanceLock(fs::path()).GetState(), InstanceLock::State::HeldElsewhere);
}

#endif

// A holder that is killed leaves its record, but not the lock: the next start takes the folder.
TEST(InstanceLock, HolderKilledLeavesNoLock)
{
    TempDir dir;
    const fs::path work = dir.MakeDir("work");
    ChildProcess child("HoldInstanceLock", {work.string()});
    const std::optional<std::string> said = child.ReadLine();
    ASSERT_TRUE(said && said->starts_with("held ")) << said.value_or("nothing");
    EXPECT_EQ(ReadFile(work / InstanceLockFileName), said->substr(5) + "\n");
    EXPECT_EQ(InstanceLock(work).GetState(), InstanceLock::State::HeldElsewhere);
    child.Kill();
    ASSERT_TRUE(fs::exists(work / InstanceLockFileName));
    InstanceLock next(work);
    EXPECT_TRUE(next.Held());
    EXPECT_EQ(ReadFile(work / InstanceLockFileName), OwnRecord());
}

// A path that is no folder holds no lock, and nothing is made there.
TEST(InstanceLock, NoFolderNoLock)
{
    TempDir dir;
    const fs::path file = dir.Write("file", "x");
    EXPECT_EQ(InstanceLock(dir.Path() / "missing").GetState(), InstanceLock::State::Unavailable);
    EXPECT_EQ(InstanceLock(file).GetState(), InstanceLock::State::Unavailable);
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

} // namespace
} // namespace skinwell::test
