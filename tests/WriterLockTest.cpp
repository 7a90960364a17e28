// One writer at a time for an aircraft.cfg: Skinwell and a script that takes the same lock with
// util-linux flock take turns, a holder that never lets go ends the wait with the Windows text of
// a file in use, and the lock leaves nothing behind, also when its holder is killed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "aircraftcfg/TextFile.h"
#include "platform/FileError.h"
#include "platform/WriterLock.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

#ifndef _WIN32
// A shell command run beside the test, with a pipe to its standard input and from its output.
class Script {
public:
    explicit Script(const std::string &command)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = ::fdopen(out[0], "r");
    }
    ~Script()
    {
        CloseInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (output_)
            std::fclose(output_);
    }

    // The next line the script writes, without its line end; empty at its end.
    std::string ReadLine()
    {
        char line[256];
        if (!std::fgets(line, sizeof line, output_))
            return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    void CloseInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    // The script's exit status.
    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE *output_ = nullptr;
};

bool HaveFlock() { return std::system("command -v flock >/dev/null 2>&1") == 0; }

std::string Quoted(const fs::path &path) { return "'" + path.string() + "'"; }
#endif

class WriterLockTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path folder = dir.MakeDir("ZVR_Jet");
    fs::path cfg = dir.Write("ZVR_Jet/aircraft.cfg", "[fltsim.0]\r\ntitle=A\r\n\r\n[General]\r\n");
    std::string path = cfg.string();

    const std::chrono::milliseconds wait = WriterLockWait();

    void TearDown() override { SetWriterLockWait(wait); }
};

#ifndef _WIN32
// The protocol the README gives for scripts: `flock <aircraft folder> <command>`. The script reads
// the file, waits a little and writes its own version by a rename; Skinwell, starting while the
// script holds the lock, reads only after it, so neither change is lost.
TEST_F(WriterLockTest, AScriptUsingFlockOnTheFolderAndSkinwellTakeTurns)
{
    if (!HaveFlock())
        GTEST_SKIP() << "util-linux flock is not installed";
    Script script("cd " + Quoted(folder) + " && flock . sh -c 'echo locked; old=$(cat aircraft.cfg); sleep 0.3; "
                  "printf \"%s\\r\\nscript=1\\r\\n\" \"$old\" > aircraft.cfg.new && mv aircraft.cfg.new aircraft.cfg'");
    ASSERT_EQ(script.ReadLine(), "locked");

    TextFileEdit edit(path);
    EXPECT_NE(edit.Text().find("script=1"), std::string::npos) << "read while the script held the lock";
    edit.Save(edit.Text() + "skinwell=1\r\n");
    edit.Release();
    EXPECT_EQ(script.Wait(), 0);

    const std::string text = ReadFile(cfg);
    EXPECT_NE(text.find("script=1"), std::string::npos) << text;
    EXPECT_NE(text.find("skinwell=1"), std::string::npos) << text;
}

// A holder that does not let go within the wait: the edit fails as Windows fails on a file in
// use, before anything is read or written.
TEST_F(WriterLockTest, AHolderThatDoesNotLetGoEndsTheWaitWithIOError32)
{
    if (!HaveFlock())
        GTEST_SKIP() << "util-linux flock is not installed";
    Script script("flock " + Quoted(folder) + " sh -c 'echo locked; read line; exit 0'");
    ASSERT_EQ(script.ReadLine(), "locked");
    SetWriterLockWait(std::chrono::milliseconds(50));
    const std::string before = DiskSnapshot(folder);

    try {
        TextFileEdit edit(path);
        ADD_FAILURE() << "locked while the script held the lock";
    } catch (const FileError &e) {
        EXPECT_EQ(e.Code(), ErrorSharingViolation);
        EXPECT_STREQ(e.what(), "I/O error 32");
    }
    EXPECT_EQ(DiskSnapshot(folder), before);
    script.CloseInput();
    EXPECT_EQ(script.Wait(), 0);
}

#endif

// Takes the writer lock of the file named by the argument, says "held", and holds it until it is
// killed.
SKINWELL_CHILD_WORK(HoldWriterLock)
{
    WriterLock lock(arguments.at(0));
    if (!lock.Held())
        return 1;
    TellParent("held");
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// The lock is the system's alone: holding it changes nothing in the folder, a writer that finds
// it held past the wait fails as Windows fails on a file in use, before anything is read or
// written, and a holder that is killed leaves nothing that keeps the next writer out.
TEST_F(WriterLockTest, HoldingChangesNothingOnDiskAndAKilledHolderLeavesNoLockBehind)
{
    const std::string before = DiskSnapshot(folder);
    ChildProcess holder("HoldWriterLock", {path});
    ASSERT_EQ(holder.ReadLine(), "held") << "the holder did not take the lock";

    EXPECT_EQ(DiskSnapshot(folder), before);
    SetWriterLockWait(std::chrono::milliseconds(50));
    try {
        TextFileEdit edit(path);
        ADD_FAILURE() << "locked while another process held the lock";
    } catch (const FileError &e) {
        EXPECT_EQ(e.Code(), ErrorSharingViolation);
        EXPECT_STREQ(e.what(), "I/O error 32");
    }
    EXPECT_EQ(DiskSnapshot(folder), before);

    holder.Kill();
    SetWriterLockWait(std::chrono::milliseconds(0));
    TextFileEdit edit(path); // at once: nothing of the killed holder's lock is left
    EXPECT_TRUE(edit.Text().starts_with("[fltsim.0]"));
    EXPECT_EQ(DiskSnapshot(folder), before);
}

} // namespace
} // namespace skinwell::test
