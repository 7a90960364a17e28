/*
 * These tests run the file operations on real files in a temporary directory and check the outcome
 * on disk. The fixture makes that directory and its working directory guard, so tests hand the
 * operations short relative names with backslashes, often in another letter case, while setup and
 * checks go through std::filesystem paths. Failures arrive in two ways: as a false result, with
 * the code left in LastFileError, or as a thrown FileError or UnreadableFileError. Many tests end
 * by listing the whole folder, because a failed or finished operation must leave no stray file.
 * The platform blocks cover links, devices and size limits on one side, and attributes, sharing,
 * long paths and junctions on the other.
 */
#include "platform/FileError.h"
#include "platform/FileOps.h"
#include "platform/WinPath.h"

#include "support/Links.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <functional>
#include <fstream>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::ReadFile;
using skinwell::test::TempDir;
using skinwell::test::WorkingDirGuard;

namespace {

// Names in one folder, not its subfolders. They are sorted because directory_iterator promises no
// order, and a whole-list comparison also catches leftover files that a test for one name would
// miss.
std::vector<std::string> Entries(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// With no option given, fs::permissions replaces the whole mode instead of taking bits away, so
// the owner's write bit goes along with everything not listed here.
void MakeReadOnly(const fs::path &p) { fs::permissions(p, fs::perms::owner_read | fs::perms::group_read); }

// The code and text of the FileError that `action` throws; {0, ""} when it throws none.
std::pair<int, std::string> Failure(const std::function<void()> &action)
{
    try {
        // An exception of another type is not caught here and fails the test, so a wrong kind of
        // error cannot pass for "no failure".
        action();
    } catch (const FileError &e) {
        return {e.Code(), e.what()};
    }
    return {0, ""};
}

class FileOps : public ::testing::Test {
protected:
    // Must stay above cwd: members are built in order and destroyed in reverse, so the path exists
    // when the guard needs it, and the guard is gone before the directory object is.
    TempDir tmp;
    WorkingDirGuard cwd{tmp.Path()};
};

TEST(FileErrorText, WindowsTexts)
{
    EXPECT_EQ(FileErrorText(2), "File not found");
    EXPECT_EQ(FileErrorText(3), "Invalid filename");
    EXPECT_EQ(FileErrorText(5), "File access denied");
    // A code without a text of its own falls back to "I/O error" and its decimal number, as 32 and
    // 112 do here.
    EXPECT_EQ(FileErrorText(32), "I/O error 32");
    EXPECT_EQ(FileError(112).what(), std::string("I/O error 112"));
    EXPECT_EQ(WinErrorFromErrno(ENOENT), ErrorFileNotFound);
    // ENOENT alone cannot tell a missing file from a missing folder, so the caller passes true to
    // get the path code.
    EXPECT_EQ(WinErrorFromErrno(ENOENT, true), ErrorPathNotFound);
    EXPECT_EQ(WinErrorFromErrno(ENOSPC), ErrorDiskFull);
}

TEST_F(FileOps, ExistenceTests)
{
    tmp.Write("Dir/File.txt", "x");
    EXPECT_TRUE(FileExists("dir\\file.txt"));
    // A trailing separator asks for a folder, so the same name that was found above as a file is
    // refused here, while "dir\\" below is accepted.
    EXPECT_FALSE(FileExists("dir\\file.txt\\"));
    EXPECT_FALSE(FileExists("dir"));
    EXPECT_FALSE(FileExists("dir\\other.txt"));
    EXPECT_TRUE(DirectoryExists("DIR"));
    EXPECT_TRUE(DirectoryExists("dir\\"));
    EXPECT_FALSE(DirectoryExists("dir\\file.txt"));
    EXPECT_EQ(FileSize("dir\\file.txt"), 1);
    // -1 marks something that is not a file with a size, which keeps 0 free for a file that is
    // really empty.
    EXPECT_EQ(FileSize("dir"), -1);
}

TEST_F(FileOps, CreateDirectoryLevelMakesOneLevelOnly)
{
    EXPECT_TRUE(CreateDirectoryLevel("New"));
    EXPECT_TRUE(fs::is_directory(tmp / "New"));
    EXPECT_FALSE(CreateDirectoryLevel("new")); // exists, in another case
    // The parent is absent, and a version that made parents on the way would return true and leave
    // "missing" behind, which the next check rules out.
    EXPECT_FALSE(CreateDirectoryLevel("missing\\child"));
    EXPECT_FALSE(fs::exists(tmp / "missing"));
}

TEST_F(FileOps, CopyStreamsBytesAndNeverOverwrites)
{
    // 700000 bytes whose pattern drifts, so that a repeated, lost or swapped block shows. i * 7
    // alone repeats every 256 bytes; i / 251 shifts it. Byte 0 is 0, but byte 256 is 1792 + 1 =
    // 1793, which is 1 modulo 256. Bytes 65536 apart differ by 5 or 6.
    std::string big;
    for (int i = 0; i < 700000; ++i)
        big += static_cast<char>(i * 7 + i / 251);
    tmp.Write("src/big.bmp", big);
    tmp.Write("src/small.bmp", "new");
    tmp.Write("dst/small.bmp", "old bytes");
    tmp.MakeDir("dst");

    EXPECT_TRUE(CopyFileNoOverwrite("SRC\\big.bmp", "dst\\big.bmp"));
    EXPECT_EQ(ReadFile(tmp / "dst/big.bmp"), big);
    // The destination differs from the existing file in letter case alone. It has to count as
    // taken on a case-sensitive file system too, or a second small.bmp would appear beside the
    // first.
    EXPECT_FALSE(CopyFileNoOverwrite("src\\small.bmp", "DST\\SMALL.BMP"));
    EXPECT_EQ(ReadFile(tmp / "dst/small.bmp"), "old bytes");

    std::vector<std::string> expected = {"big.bmp", "small.bmp"};
#ifndef _WIN32
    // A dangling link's name is taken: the copy neither follows it nor replaces it.
    fs::create_symlink(tmp / "dst/victim", tmp / "dst/link.bmp");
    EXPECT_FALSE(CopyFileNoOverwrite("src\\small.bmp", "dst\\link.bmp"));
    EXPECT_FALSE(fs::exists(tmp / "dst/victim"));
    expected = {"big.bmp", "link.bmp", "small.bmp"};
#endif

    // Three more refusals: the source is a folder, the source is missing, the destination's folder
    // is missing. The listing after them shows that none left an empty destination file, which
    // would happen if the destination were created before the source was checked.
    EXPECT_FALSE(CopyFileNoOverwrite("src", "dst\\folder"));
    EXPECT_FALSE(CopyFileNoOverwrite("src\\none.bmp", "dst\\none.bmp"));
    EXPECT_FALSE(CopyFileNoOverwrite("src\\small.bmp", "nofolder\\small.bmp"));
    EXPECT_EQ(Entries(tmp / "dst"), expected);
}

TEST_F(FileOps, DeleteFailsOnReadOnlyFilesAndFoldersAndNeverFollowsLinks)
{
    tmp.Write("t/ro.bmp", "keep");
    tmp.Write("t/target.bmp", "target");
    tmp.MakeDir("t/sub");
    MakeReadOnly(tmp / "t/ro.bmp");
    // The link: a symbolic link to a file on Linux, a junction to a folder on Windows.
    const bool linked =
#ifndef _WIN32
        (fs::create_symlink(tmp / "t/target.bmp", tmp / "t/link.bmp"), true);
#else
        // May return false where the system makes no junctions, so the link checks below depend on
        // `linked`. The Linux branch needs no such result: create_symlink throws on failure, and
        // the comma expression then gives true.
        test::MakeFolderLink(tmp / "t/link.bmp", tmp / "t/sub");
    tmp.Write("t/sub/inside.bmp", "inside");
#endif

    // On Linux, unlink looks at the folder's permissions and not the file's, so the system call
    // alone would delete this file. The refusal has to come from DeleteFileAt's own check.
    EXPECT_FALSE(DeleteFileAt("t\\ro.bmp"));
    EXPECT_EQ(FileErrorText(LastFileError()), "File access denied");
    EXPECT_EQ(ReadFile(tmp / "t/ro.bmp"), "keep");
    EXPECT_TRUE(IsReadOnly("t\\ro.bmp"));

    EXPECT_TRUE(ResetAttributes("t\\ro.bmp"));
    EXPECT_FALSE(IsReadOnly("t\\ro.bmp"));
    EXPECT_TRUE(DeleteFileAt("t\\RO.BMP"));

    // On Linux this is the link's target. A read-only check that followed the link would refuse
    // the delete below, so success shows that the link itself was judged.
    MakeReadOnly(tmp / "t/target.bmp");
    if (linked) {
        EXPECT_TRUE(DeleteFileAt("t\\link.bmp"));
        EXPECT_EQ(ReadFile(tmp / "t/target.bmp"), "target");
#ifdef _WIN32
        EXPECT_EQ(ReadFile(tmp / "t/sub/inside.bmp"), "inside");
#endif
    }

    EXPECT_FALSE(DeleteFileAt("t\\sub"));
    EXPECT_FALSE(DeleteFileAt("t\\none"));
    EXPECT_EQ(Entries(tmp / "t"), (std::vector<std::string>{"sub", "target.bmp"}));
}

TEST_F(FileOps, SetReadOnlyAndRemoveEmptyDirectory)
{
    tmp.Write("d/full/f", "x");
    tmp.MakeDir("d/empty");
    EXPECT_TRUE(SetReadOnly("d\\full\\f", true));
    EXPECT_TRUE(IsReadOnly("d\\full\\f"));
    // The read bits are masked out first, so what must be empty is every write and execute bit.
    // Mode 0444 leaves nothing and passes; 0644 leaves 0200 and fails.
    EXPECT_EQ(fs::status(tmp / "d/full/f").permissions() & fs::perms::all & ~fs::perms::owner_read &
                  ~fs::perms::group_read & ~fs::perms::others_read,
              fs::perms::none);
    EXPECT_TRUE(SetReadOnly("d\\full\\f", false));
    EXPECT_FALSE(IsReadOnly("d\\full\\f"));

    // Refused in turn: a folder with something in it, a file, and a missing name. Removal must not
    // recurse, or d/full/f would be lost.
    EXPECT_FALSE(RemoveEmptyDirectory("d\\full"));
    EXPECT_FALSE(RemoveEmptyDirectory("d\\full\\f"));
    EXPECT_FALSE(RemoveEmptyDirectory("d\\none"));
    EXPECT_TRUE(RemoveEmptyDirectory("D\\Empty"));
    EXPECT_FALSE(fs::exists(tmp / "d/empty"));
}

// One row of the failure table. The code does double duty: it is the expected result, and it also
// decides whether the writing checks run for that path.
struct ErrorCase {
    const char *path;
    int code;
    const char *text;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << '"' << c.path << '"'; }

class OpenErrors : public FileOps, public ::testing::WithParamInterface<ErrorCase> {};

// Reading and both ways of writing fail alike, with the texts the program shows.
TEST_P(OpenErrors, EachWayOfOpeningFailsWithTheWindowsText)
{
    tmp.Write("pkg/installerinfo.txt", "old");
    tmp.Write("pkg/ro.cfg", "read-only");
    MakeReadOnly(tmp / "pkg/ro.cfg");
    tmp.MakeDir("pkg/folder");
    const ErrorCase &c = GetParam();
    std::pair<int, std::string> expected{c.code, c.text};

    // Wrapped in std::string so that the characters are compared; two const char pointers would
    // compare as addresses.
    if (std::string(c.path) != "pkg\\ro.cfg") { // a read-only file reads fine
        EXPECT_EQ(Failure([&] { ReadFileBytes(c.path); }), expected) << "reading " << c.path;
    }
    if (c.code != ErrorFileNotFound) { // writing creates a missing file
        EXPECT_EQ(Failure([&] { WriteFileReplacing(c.path, "new"); }), expected) << "replacing " << c.path;
        // The object is never written to, so the constructor itself must throw; an error held back
        // until Write or Close would fail this check.
        EXPECT_EQ(Failure([&] { OutputFile out(c.path); }), expected) << "creating " << c.path;
    }
    EXPECT_EQ(ReadFile(tmp / "pkg/ro.cfg"), "read-only");
    // No temporary file may remain after a refused write, and "missing.txt" must not appear just
    // because it was read.
    EXPECT_EQ(Entries(tmp / "pkg"), (std::vector<std::string>{"folder", "installerinfo.txt", "ro.cfg"}));
}

// The middle rows fix where one code ends and the next begins: a missing last part gives 2, while
// a missing folder gives 3, and so does a file used as if it were a folder.
INSTANTIATE_TEST_SUITE_P(Table, OpenErrors,
                         ::testing::Values(ErrorCase{"pkg\\missing.txt", 2, "File not found"},
                                           ErrorCase{"nopkg\\installerinfo.txt", 3, "Invalid filename"},
                                           ErrorCase{"pkg\\installerinfo.txt\\x", 3, "Invalid filename"},
                                           ErrorCase{"pkg\\folder", 5, "File access denied"},
                                           ErrorCase{"pkg\\ro.cfg", 5, "File access denied"}));


// What a hostile disk may put where the program reads a whole file, and what reading it gives:
// the bytes, or a refusal naming the file, at once and without reading past the limit.
struct HostileRead {
    const char *name;
    std::function<void(const fs::path &)> make; // makes the file at the path
    std::int64_t limit;
    // Compared as a C string, so a row's expected bytes cannot contain a NUL. A null here is also
    // what sends the test down the refusal branch.
    const char *bytes;  // what is read; nullptr when it is refused
    const char *reason; // the refusal's reason
};

void PrintTo(const HostileRead &c, std::ostream *os) { *os << c.name; }

class HostileReads : public FileOps, public ::testing::WithParamInterface<HostileRead> {};

// Both readers must agree: ReadRegularFile is given the real path, ReadFileBytes the program's
// spelling of it. The type has to be settled without a blocking open, because the FIFO row has no
// writer and such an open would wait forever. A reported size is not enough either, since the
// kernel file has to be stopped by counting bytes.
TEST_P(HostileReads, ReadsOnlyRegularFilesWithinTheLimit)
{
    const HostileRead &c = GetParam();
    const fs::path file = tmp / "pkg" / "installerinfo.txt";
    fs::create_directories(file.parent_path());
    c.make(file);
    if (c.bytes) {
        EXPECT_EQ(ReadRegularFile(file, c.limit), c.bytes);
        EXPECT_EQ(ReadFileBytes("pkg\\installerinfo.txt", c.limit), c.bytes);
        EXPECT_TRUE(IsReadableFile("pkg\\installerinfo.txt", c.limit));
        return;
    }
    // The message holds the full path even when ReadFileBytes was given the relative name, so that
    // function has to resolve the name before it reports.
    const std::string expected = "\"" + file.string() + "\" is not a file Skinwell can read: " + c.reason + ".";
    for (int way = 0; way < 2; ++way) {
        try {
            if (way == 0)
                ReadRegularFile(file, c.limit);
            else
                ReadFileBytes("pkg\\installerinfo.txt", c.limit);
            // Reached only when the read returned. The failure is recorded without leaving the
            // loop, so the other way is still tried.
            ADD_FAILURE() << "read " << c.name;
        } catch (const UnreadableFileError &e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

void Sparse(const fs::path &file, std::int64_t size)
{
    // The unnamed stream closes at the semicolon, leaving an empty file for resize_file, which
    // needs one to exist. Growing it writes no data, so where the file system supports holes even
    // 100 GB takes almost no space.
    std::ofstream{file, std::ios::binary};
    fs::resize_file(file, static_cast<std::uintmax_t>(size));
}

// The limit is inclusive: 8 bytes with a limit of 8 are read, while (4 << 20) + 1 = 4194305 bytes
// are refused. A suite instantiated more than once needs a different prefix each time, hence
// "Table" here and "Devices" below.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileReads,
    ::testing::Values(
        HostileRead{"one-byte-over", [](const fs::path &f) { Sparse(f, (std::int64_t{4} << 20) + 1); },
                    DescriptorFileLimit, nullptr, "larger than 4 MB"},
        HostileRead{"exactly-the-limit",
                    [](const fs::path &f) { std::ofstream(f, std::ios::binary) << "12345678"; }, 8, "12345678",
                    nullptr}));

#ifndef _WIN32
// Pipes, devices and kernel files, which only Linux has in its folders.
INSTANTIATE_TEST_SUITE_P(
    Devices, HostileReads,
    ::testing::Values(
        HostileRead{"sparse-100-GB", [](const fs::path &f) { Sparse(f, std::int64_t{100} << 30); },
                    AircraftCfgFileLimit, nullptr, "larger than 64 MB"},
        HostileRead{"link-to-regular-file",
                    [](const fs::path &f) {
                        std::ofstream(f.parent_path() / "real.txt", std::ios::binary) << "[fltsim.xx]\r\n";
                        // A relative target is resolved from the link's own folder, so this names
                        // the real.txt just written beside it. Links are followed, and it is the
                        // target that must be a regular file.
                        fs::create_symlink("real.txt", f);
                    },
                    1 << 20, "[fltsim.xx]\r\n", nullptr},
        HostileRead{"fifo", [](const fs::path &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, 1 << 20, nullptr,
                    "not a regular file"},
        HostileRead{"link-to-dev-zero", [](const fs::path &f) { fs::create_symlink("/dev/zero", f); }, 1 << 20,
                    nullptr, "not a regular file"},
        HostileRead{"socket-like-device", [](const fs::path &f) { fs::create_symlink("/dev/null", f); }, 1 << 20,
                    nullptr, "not a regular file"},
        // A kernel file claims no size and gives bytes without end: only the limit stops it.
        HostileRead{"kernel-file", [](const fs::path &f) { fs::create_symlink("/proc/self/pagemap", f); },
                    1 << 20, nullptr, "larger than 1 MB"}));
#endif

#ifndef _WIN32
TEST_F(FileOps, WriteFileReplacingKeepsPermissionsAndLeavesNothingBeside)
{
    fs::path cfg = tmp.Write("ZVR_Jet/aircraft.cfg", "old");
    fs::permissions(cfg, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The length is explicit because the text holds a NUL, where a plain C string would stop. The
    // literal has 11 characters and its terminator is the 12th, so the saved data ends in a NUL as
    // well.
    WriteFileReplacing("zvr_jet\\AIRCRAFT.CFG", std::string("new\r\n\0bytes", 12));
    EXPECT_EQ(ReadFile(cfg), std::string("new\r\n\0bytes", 12));
    // 0640 is not what a newly created file usually gets, so a save that puts a new file in place
    // of the old one must carry the mode over.
    EXPECT_EQ(fs::status(cfg).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    WriteFileReplacing("zvr_jet\\new.cfg", "");
    EXPECT_TRUE(fs::is_regular_file(tmp / "ZVR_Jet/new.cfg"));
    EXPECT_EQ(Entries(tmp / "ZVR_Jet"), (std::vector<std::string>{"aircraft.cfg", "new.cfg"}));
}

TEST_F(FileOps, WriteFileReplacingWritesThroughALink)
{
    fs::path real = tmp.Write("real/aircraft.cfg", "old");
    tmp.MakeDir("sim");
    fs::create_symlink(real, tmp / "sim/aircraft.cfg");
    WriteFileReplacing("sim\\aircraft.cfg", "new");
    // Both checks are needed: renaming a new file over the link would make the name read "new",
    // yet destroy the link and leave the real file old.
    EXPECT_TRUE(fs::is_symlink(tmp / "sim/aircraft.cfg"));
    EXPECT_EQ(ReadFile(real), "new");
}
#endif

#ifndef _WIN32
// A file size limit makes writes fail (EFBIG) as a full disk would. Windows has no such limit.
TEST_F(FileOps, WriteFileReplacingOnAFullDiskKeepsTheOldFile)
{
    std::string original(3000, 'o');
    fs::path cfg = tmp.Write("ZVR_Jet/aircraft.cfg", original);
    // The limit and the signal setting apply to a whole process, and an unprivileged process
    // cannot raise a hard limit again, so they are set in a child and the verdict returns as its
    // exit status.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process. Ignored, it lets the write fail with EFBIG, which
        // the code under test can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 lies between the 3000 bytes of the old file and the 100000 of the new one, so the
        // save gets partly through before it fails. Writing straight into the old file would
        // already have damaged it by then.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileReplacing("ZVR_Jet\\aircraft.cfg", std::string(100000, 'n'));
        } catch (const FileError &e) {
            // _exit skips destructors and exit handlers. A normal exit could let the child's copy
            // of the test objects clean up, or print buffered output twice, while the parent is
            // still using them.
            _exit(e.Code() == ErrorDiskFull && std::string(e.what()) == "I/O error 112" ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal has to
    // stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure reported, 2: another failure";
    EXPECT_EQ(ReadFile(cfg), original);
    EXPECT_EQ(Entries(tmp / "ZVR_Jet"), (std::vector<std::string>{"aircraft.cfg"}));
}

#endif

TEST_F(FileOps, OutputFileCreatesOrEmpties)
{
    tmp.Write("temp/archive.zip", "previous content");
    {
        OutputFile out("TEMP\\archive.zip");
        // Size counts over separate writes, 2 + 2 = 4. The old content was 16 bytes long, so any
        // tail left by a missing truncation would show when the file is read back.
        out.Write("PK", 2);
        out.Write("\x03\x04", 2);
        EXPECT_EQ(out.Size(), 4);
        out.Close();
    }
    EXPECT_EQ(ReadFile(tmp / "temp/archive.zip"), "PK\x03\x04");
    {
        // Neither written nor closed by hand: opening alone creates the file, and the end of the
        // scope releases it before its size is taken.
        OutputFile out("temp\\fresh.zip");
    }
    EXPECT_EQ(FileSize("temp\\fresh.zip"), 0);
    EXPECT_EQ(ReadFileBytes("temp\\archive.zip"), "PK\x03\x04");
}

#ifdef _WIN32
// Windows: what its own file system adds to the rules above.

// The attributes of a file as Windows has them.
DWORD Attributes(const fs::path &p) { return ::GetFileAttributesW(p.c_str()); }

// A file that the running simulator holds open without sharing (a sharing violation) fails a save
// with its text before anything is written, and a read alike; it is whole afterwards.
TEST_F(FileOps, AFileHeldOpenFailsTheSaveWholeWithItsText)
{
    const fs::path cfg = tmp.Write("ZVR_Jet/aircraft.cfg", "old");
    // Share mode 0 refuses every further open until this handle is closed. That is also why the
    // content is compared only after CloseHandle.
    const HANDLE held = ::CreateFileW(cfg.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::pair<int, std::string> violation{ErrorSharingViolation, "I/O error 32"};
    EXPECT_EQ(Failure([] { WriteFileReplacing("ZVR_Jet\\aircraft.cfg", "new"); }), violation);
    EXPECT_EQ(Failure([] { WriteFileBeside("ZVR_Jet\\aircraft.cfg", "new"); }), violation);
    EXPECT_EQ(Failure([] { ReadFileBytes("ZVR_Jet\\aircraft.cfg"); }), violation);
    EXPECT_FALSE(DeleteFileAt("ZVR_Jet\\aircraft.cfg"));
    EXPECT_EQ(LastFileError(), ErrorSharingViolation);
    ::CloseHandle(held);
    EXPECT_EQ(ReadFile(cfg), "old");
    EXPECT_EQ(Entries(tmp / "ZVR_Jet"), (std::vector<std::string>{"aircraft.cfg"}));
}

// Read-only is the attribute: a read-only source gives a read-only copy, which the undoing of an
// operation removes all the same; a save keeps the hidden attribute of the file it replaces.
TEST_F(FileOps, ReadOnlyAndHiddenAreTheAttributes)
{
    tmp.Write("src/ro.bmp", "bytes");
    tmp.MakeDir("dst");
    ASSERT_TRUE(SetReadOnly("src\\ro.bmp", true));
    EXPECT_NE(Attributes(tmp / "src/ro.bmp") & FILE_ATTRIBUTE_READONLY, 0u);
    // Receives the path of the copy that was made, which SyncFile and RemoveCreated then take in
    // place of the program's spelling.
    fs::path created;
    EXPECT_TRUE(CopyFileNoOverwrite("src\\ro.bmp", "dst\\ro.bmp", &created));
    EXPECT_NE(Attributes(tmp / "dst/ro.bmp") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ReadFile(tmp / "dst/ro.bmp"), "bytes");
    EXPECT_TRUE(SyncFile(created));
    // The two deletes differ on purpose: DeleteFileAt respects the read-only attribute, while
    // RemoveCreated must get past it, or a copy of a read-only file could not be undone.
    EXPECT_FALSE(DeleteFileAt("dst\\ro.bmp"));
    EXPECT_TRUE(RemoveCreated(created));
    EXPECT_FALSE(fs::exists(tmp / "dst/ro.bmp"));

    EXPECT_TRUE(ResetAttributes("src\\ro.bmp"));
    EXPECT_EQ(Attributes(tmp / "src/ro.bmp") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);

    const fs::path cfg = tmp.Write("ZVR_Jet/aircraft.cfg", "old");
    // Windows refuses CREATE_ALWAYS on a hidden file unless the hidden attribute is passed as
    // well, so a plain overwrite would fail here, and a fresh replacement file would lose the
    // attribute.
    ASSERT_TRUE(::SetFileAttributesW(cfg.c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteFileReplacing("zvr_jet\\AIRCRAFT.CFG", std::string("new\r\n\0bytes", 12));
    EXPECT_EQ(ReadFile(cfg), std::string("new\r\n\0bytes", 12));
    EXPECT_NE(Attributes(cfg) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Entries(tmp / "ZVR_Jet"), (std::vector<std::string>{"aircraft.cfg"}));
}

// Paths longer than MAX_PATH work for every operation.
TEST_F(FileOps, PathsLongerThanMaxPath)
{
    std::string deep = "deep";
    ASSERT_TRUE(CreateDirectoryLevel(deep));
    // Each round adds 29 characters, so the length goes from 4 to 294 after ten rounds and stops
    // at 323 after eleven. One call per round is needed because CreateDirectoryLevel makes a
    // single level.
    while (deep.size() < 300) {
        deep += "\\a-folder-name-of-some-length";
        ASSERT_TRUE(CreateDirectoryLevel(deep)) << deep.size();
    }
    const std::string absolute = tmp.Path().string() + "\\" + deep;
    ASSERT_GT(absolute.size(), 300u);
    tmp.Write("small.bmp", "small");
    EXPECT_TRUE(CopyFileNoOverwrite("small.bmp", deep + "\\small.bmp"));
    EXPECT_TRUE(FileExists(absolute + "\\small.bmp"));
    EXPECT_EQ(ReadFileBytes(deep + "\\small.bmp"), "small");
    WriteFileReplacing(deep + "\\aircraft.cfg", "one");
    // The same file under its absolute name: reading "two" back through the relative name shows
    // that both long forms reach one file.
    WriteFileReplacing(absolute + "\\aircraft.cfg", "two");
    EXPECT_EQ(ReadFileBytes(deep + "\\aircraft.cfg"), "two");
    EXPECT_TRUE(SyncFolder(ResolvePath(deep)));
    EXPECT_TRUE(DeleteFileAt(deep + "\\small.bmp"));
    EXPECT_TRUE(DeleteFileAt(deep + "\\aircraft.cfg"));
    EXPECT_TRUE(RemoveEmptyDirectory(deep));
}

// A device name is no file to read, whatever folder it is named in.
TEST_F(FileOps, ADeviceIsNoRegularFile)
{
    EXPECT_FALSE(IsReadableFile("nul", 1 << 20));
    try {
        ReadFileBytes("nul");
        ADD_FAILURE() << "read the nul device";
    } catch (const UnreadableFileError &e) {
        // Only the ending is compared, so the test does not depend on how the device's name is
        // written out in front of it.
        EXPECT_TRUE(std::string(e.what()).ends_with(" is not a file Skinwell can read: not a regular file.")) << e.what();
    }
}

// A junction is a link: removing what an operation made removes the link, never the folder it
// names or what is in it.
TEST_F(FileOps, AJunctionIsRemovedNeverEntered)
{
    tmp.Write("outside/victim.bmp", "victim");
    tmp.MakeDir("pkg");
    if (!test::MakeFolderLink(tmp / "pkg/link", tmp / "outside"))
        GTEST_SKIP() << "this system makes no junctions (Wine)";
    EXPECT_FALSE(RemoveEmptyDirectory("pkg\\link"));
    // The link goes although RemoveEmptyDirectory has just refused it. The checks after this show
    // that only the link went: the victim file is still whole, and pkg is empty.
    EXPECT_TRUE(RemoveCreated(ResolvePath("pkg\\link")));
    EXPECT_EQ(ReadFile(tmp / "outside/victim.bmp"), "victim");
    EXPECT_TRUE(fs::is_empty(tmp / "pkg"));
}
#endif

} // namespace
