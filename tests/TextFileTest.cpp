// Loading and saving text files on a real temp folder: the line rules, round trips, and that a
// failed save leaves the old file as it was.
#include "aircraftcfg/TextFile.h"
#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "support/ChildProcess.h"
#include "support/Links.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace skinwell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct DecodeCase {
    const char *name;
    std::string bytes;
    std::string text;
};

void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

class LoadTextFileTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(LoadTextFileTest, DecodesBytesAndSurvivesASaveAndReload)
{
    const DecodeCase &c = GetParam();
    EXPECT_EQ(DecodeTextBytes(c.bytes), c.text);

    TempDir dir;
    dir.Write("in.txt", c.bytes);
    const std::string loaded = LoadTextFile((dir / "in.txt").string());
    ASSERT_EQ(loaded, c.text);

    // Saving writes the loaded text as it is, and loading that gives the same text again.
    SaveTextFile((dir / "out.txt").string(), loaded);
    EXPECT_EQ(dir.Read("out.txt"), loaded);
    EXPECT_EQ(LoadTextFile((dir / "out.txt").string()), loaded);
}

const std::string kLongLine(200000, 'x');

INSTANTIATE_TEST_SUITE_P(
    LineRules, LoadTextFileTest,
    testing::Values(DecodeCase{"Empty", "", ""},
                    DecodeCase{"LfLineEnds", "a\nb\n", "a\r\nb\r\n"},
                    DecodeCase{"CrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
                    DecodeCase{"LoneCrDropped", "a\rb\r\n", "ab\r\n"},
                    DecodeCase{"CrCrLf", "a\r\r\nb", "a\r\nb\r\n"},
                    DecodeCase{"LoneCrAtEnd", "a\r", "a\r\n"},
                    DecodeCase{"NoFinalLineEnd", "a\r\nb", "a\r\nb\r\n"},
                    DecodeCase{"EmptyLinesKept", "\n\r\n\na\n\n", "\r\n\r\n\r\na\r\n\r\n"},
                    DecodeCase{"CtrlZInsideLine", "ab\x1a" "cd\r\nef\r\n", "ab\r\nef\r\n"},
                    DecodeCase{"CtrlZInsideLastLine", "ab\x1a" "cd", "ab\r\n"},
                    DecodeCase{"CtrlZInsideLineLfEnd", "ab\x1a" "c\rd\nef", "ab\r\nef\r\n"},
                    DecodeCase{"CtrlZAtLineStart", "a\r\n\x1a" "b\r\n", "a\r\n"},
                    DecodeCase{"CtrlZFirstByte", "\x1a" "abc\r\n", ""},
                    DecodeCase{"CtrlZAfterInsideCut", "a\x1a\n\x1a" "b\n", "a\r\n"},
                    DecodeCase{"OtherBytesPass", std::string("\0\t\xe9\xff\x81 ", 6) + "\n",
                               std::string("\0\t\xe9\xff\x81 ", 6) + "\r\n"},
                    DecodeCase{"LongLine", kLongLine + "\n" + kLongLine, kLongLine + "\r\n" + kLongLine + "\r\n"}),
    [](const testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

// The line rules read literally, a line at a time: a line runs to its LF; its CRs are dropped;
// from a Ctrl-Z inside it the rest of it is skipped; a Ctrl-Z at its start ends the text.
std::string DecodeLineByLine(std::string_view bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1a';) {
        std::string line;
        bool cut = false;
        std::size_t j = i;
        for (; j < bytes.size() && bytes[j] != '\n'; ++j) {
            cut = cut || bytes[j] == '\x1a';
            if (!cut && bytes[j] != '\r')
                line += bytes[j];
        }
        text += line + "\r\n";
        i = j + 1;
    }
    return text;
}

// Random bytes rich in CR, LF and Ctrl-Z, alone and after clean lines of every length (so that the
// first special byte falls on every place of an eight-byte word), decoded from memory and loaded
// from a file: both give what the literal reading of the rules gives.
TEST(LoadTextFileRules, AgreeWithALineByLineReadingOnRandomBytes)
{
    std::mt19937 random(20240611);
    const char alphabet[] = {'a', 'a', 'a', 'b', ' ', '\r', '\n', '\x1a', '\t', '\0', '\x19', '\x1b', '\x80', '\xff'};
    auto randomBytes = [&](std::size_t length) {
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i)
            bytes += alphabet[random() % sizeof alphabet];
        return bytes;
    };
    TempDir dir;
    const std::string path = (dir / "aircraft.cfg").string();
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        if (round % 2) {
            for (int line = static_cast<int>(random() % 4); line > 0; --line)
                bytes += std::string(random() % 40, 'x') + "\r\n";
        }
        bytes += randomBytes(random() % 40);
        const std::string expected = DecodeLineByLine(bytes);
        ASSERT_EQ(DecodeTextBytes(bytes), expected) << testing::PrintToString(bytes);
        if (round % 50 == 0) {
            dir.Write("aircraft.cfg", bytes);
            ASSERT_EQ(LoadTextFile(path), expected) << testing::PrintToString(bytes);
        }
    }
}

// A long text in the program's form with one fault (a lone CR or LF, a Ctrl-Z, a CR CR LF) at
// places all over it, near the ends of the blocks that the fast test for such texts reads too:
// found wherever it stands, and decoded as the rules say.
TEST(LoadTextFileRules, OneFaultAnywhereInALongCleanText)
{
    std::string clean;
    for (int line = 0; clean.size() < 20000; ++line)
        clean += std::string(static_cast<std::size_t>(line % 37), static_cast<char>('a' + line % 26)) + "\r\n";
    ASSERT_EQ(DecodeTextBytes(clean), clean);
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                           std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, std::size_t{4111},
                           std::size_t{8193}, clean.size() - 2, clean.size() - 1}) {
        for (const std::string &fault : {std::string("\r"), std::string("\n"), std::string("\x1a"), std::string("\r\r\n")}) {
            std::string bytes = clean;
            bytes.insert(at, fault);
            ASSERT_EQ(DecodeTextBytes(bytes), DecodeLineByLine(bytes)) << at << " " << testing::PrintToString(fault);
        }
        std::string replaced = clean; // a CR LF's CR or LF replaced
        replaced[at] = replaced[at] == '\r' || replaced[at] == '\n' ? 'x' : '\n';
        ASSERT_EQ(DecodeTextBytes(replaced), DecodeLineByLine(replaced)) << at;
    }
    EXPECT_EQ(DecodeTextBytes(clean.substr(0, clean.size() - 1)), clean) << "no LF at the end";
}

TEST(LoadTextFileErrors, MissingFileAndMissingFolder)
{
    TempDir dir;
    struct {
        std::string path;
        int code;
        const char *text;
    } cases[] = {
        {(dir / "none.txt").string(), ErrorFileNotFound, "File not found"},
        {(dir / "nofolder" / "none.txt").string(), ErrorPathNotFound, "Invalid filename"},
    };
    for (const auto &c : cases) {
        try {
            LoadTextFile(c.path);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const FileError &e) {
            EXPECT_EQ(e.Code(), c.code) << c.path;
            EXPECT_STREQ(e.what(), c.text) << c.path;
        }
    }
}

TEST(SaveTextFile, WritesBytesUnchangedOverAnOlderFile)
{
    TempDir dir;
    const fs::path file = dir.Write("aircraft.cfg", "old text that is longer than the new one\r\n");
    const std::string text("a\nb\rc\x1a\0d", 9);
    SaveTextFile(file.string(), text);
    EXPECT_EQ(dir.Read("aircraft.cfg"), text);
}

TEST(SaveTextFile, ReadOnlyFileIsRefusedAndKeepsItsBytes)
{
    TempDir dir;
    const std::string original = "[fltsim.0]\r\ntexture=A\r\n";
    const fs::path file = dir.Write("aircraft.cfg", original);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        SaveTextFile(file.string(), "new");
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const FileError &e) {
        EXPECT_EQ(e.Code(), ErrorAccessDenied);
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(dir.Read("aircraft.cfg"), original);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// A full disk and a kill in the middle of a write, made by a file size limit, which Windows has
// not.
TEST(SaveTextFile, FullDiskLeavesTheOldFileAsItWasAndNoNewFile)
{
    TempDir dir;
    const std::string original = test::Crlf({"[fltsim.0]", "texture=A", "", "[General]", "atc_type=EXAMPLE"});
    const fs::path file = dir.Write("aircraft.cfg", original);
    const std::string bigText(1 << 20, 'x');

    // A file size limit in a child process stands in for a full disk: writing past it fails.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 2;
        try {
            SaveTextFile(file.string(), bigText);
        } catch (const FileError &) {
            status = 0;
        } catch (...) {
            status = 3;
        }
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the save reported success, 3: it threw something else";

    EXPECT_EQ(dir.Read("aircraft.cfg"), original);
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"aircraft.cfg"});
}

#endif

std::set<std::string> Names(const fs::path &dir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

#ifdef _WIN32
// In a child process: a save of the file named by the argument, ended at its rename as a kill
// ends a program.
SKINWELL_CHILD_WORK(SaveKilledAtItsRename)
{
    FileFault fault{.failCall = 0, .only = "rename", .exitCode = 77};
    SetFileFault(&fault);
    try {
        SaveTextFile(arguments.at(0), std::string(100000, 'n'));
    } catch (...) {
    }
    return 0;
}
#endif

// A save that is killed between writing its new file and the rename leaves that file beside
// aircraft.cfg. Killed here for real: on Linux a file size limit with SIGXFSZ at its default ends
// the process in the middle of the write; on Windows, which limits no file's size, the process
// ends itself at the rename. The next save through an edit, which holds the file's lock, removes
// exactly such files of this file, and leaves every other name, however similar, alone.
TEST(TextFileEdit, ASaveRemovesWhatKilledSavesLeftAndNothingElse)
{
    TempDir dir;
    const std::string original = test::Crlf({"[fltsim.0]", "texture=A", "", "[General]"});
    const fs::path file = dir.Write("ZVR_Jet/aircraft.cfg", original);
    const fs::path folder = file.parent_path();

    for (int kill = 0; kill < 2; ++kill) {
#ifdef _WIN32
        ASSERT_EQ(test::RunChild("SaveKilledAtItsRename", {file.string()}).exitCode, 77) << "the save was not killed";
#else
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            try {
                SaveTextFile(file.string(), std::string(100000, 'n'));
            } catch (...) {
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not killed";
#endif
    }
    std::set<std::string> killed = Names(folder);
    killed.erase("aircraft.cfg");
    ASSERT_EQ(killed.size(), 2u) << "the killed saves left no files";
    EXPECT_EQ(dir.Read("ZVR_Jet/aircraft.cfg"), original);

    std::set<std::string> others = {
        ".aircraft.cfg.0123456789a~",  ".aircraft.cfg.0123456789abc~", ".aircraft.cfg.0123456789ab",
        "aircraft.cfg.0123456789ab~",  ".aircraft.cfg.0123456789ab~x", ".other.cfg.0123456789ab~",
        ".aircraft.cfg-0123456789ab~",
    };
#ifndef _WIN32
    // Names that differ from the new files' only in case (one name on Windows).
    others.insert({".aircraft.cfg.0123456789AB~", ".Aircraft.cfg.0123456789ab~"});
#endif
    for (const std::string &name : others)
        dir.Write("ZVR_Jet/" + name, "someone else's");
    fs::create_directory(folder / ".aircraft.cfg.aaaaaaaaaaaa~");
    std::set<std::string> expected = others;
    expected.insert({"aircraft.cfg", ".aircraft.cfg.aaaaaaaaaaaa~"});
    if (test::SymlinksWork()) {
        test::MakeSymlink("aircraft.cfg", folder / ".aircraft.cfg.bbbbbbbbbbbb~");
        expected.insert(".aircraft.cfg.bbbbbbbbbbbb~");
    }

    {
        test::WorkingDirGuard cwd(dir.Path());
        TextFileEdit edit("zvr_jet\\AIRCRAFT.CFG");
        edit.Save(edit.Text() + "x\r\n");
    }

    EXPECT_EQ(Names(folder), expected);
    EXPECT_EQ(dir.Read("ZVR_Jet/aircraft.cfg"), original + "x\r\n");
    for (const std::string &name : others)
        EXPECT_EQ(dir.Read("ZVR_Jet/" + name), "someone else's") << name;
}

// Restoring gives the file the very bytes it had, not the text as loading normalises it (line
// ends, lone CRs, what follows a Ctrl-Z), with its permissions.
TEST(TextFileEdit, RestoreGivesBackTheExactBytesRead)
{
    TempDir dir;
    const std::string bytes = "[fltsim.0]\ntitle=A\rB\r\n\r\n[General]\r\nlast\x1atail";
    const fs::path file = dir.Write("aircraft.cfg", bytes);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // What the system keeps of them (on Windows: only whether the file is read-only).
    const fs::perms perms = fs::status(file).permissions();

    TextFileEdit edit(file.string());
    EXPECT_EQ(edit.Text(), DecodeTextBytes(bytes));
    edit.Save(edit.Text() + "[fltsim.1]\r\n");
    EXPECT_EQ(edit.Text(), DecodeTextBytes(bytes) + "[fltsim.1]\r\n");
    edit.Restore();

    EXPECT_EQ(dir.Read("aircraft.cfg"), bytes);
    EXPECT_EQ(fs::status(file).permissions(), perms);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"aircraft.cfg"});
}

// TakeText hands the edit's own buffer over (no copy made), for a change in place that is staged
// and published: in the program's own form the bytes read go with it, so a Restore after the
// Publish is refused instead of writing a file of nothing; a Restore before it keeps the file.
TEST(TextFileEdit, TakenTextIsChangedInPlaceAndStaged)
{
    for (const std::string &bytes : {test::Crlf({"[fltsim.0]", "texture=A", "", "[General]"}),
                                    std::string("[fltsim.0]\ntexture=A\n\n[General]\n")}) {
        SCOPED_TRACE(bytes);
        TempDir dir;
        const fs::path file = dir.Write("aircraft.cfg", bytes);
        const bool ownForm = DecodeTextBytes(bytes) == bytes;

        TextFileEdit kept(file.string());
        std::string text = kept.TakeText();
        EXPECT_EQ(text, DecodeTextBytes(bytes));
        kept.Stage(std::move(text));
        kept.Restore();
        EXPECT_EQ(dir.Read("aircraft.cfg"), bytes);
        kept.Release();

        TextFileEdit edit(file.string());
        const char *buffer = edit.Text().data();
        text = edit.TakeText();
        EXPECT_EQ(text.data(), buffer) << "the text was copied";
        EXPECT_EQ(edit.Bytes().empty(), ownForm);
        text.replace(text.find("=A"), 2, "=B");
        edit.Stage(std::move(text));
        edit.Publish();
        EXPECT_EQ(edit.Text().data(), buffer);
        EXPECT_EQ(DecodeTextBytes(dir.Read("aircraft.cfg")), test::Crlf({"[fltsim.0]", "texture=B", "", "[General]"}));
        if (ownForm)
            EXPECT_THROW(edit.Restore(), std::logic_error);
        else
            edit.Restore();
        EXPECT_EQ(dir.Read("aircraft.cfg"), ownForm ? test::Crlf({"[fltsim.0]", "texture=B", "", "[General]"}) : bytes);
    }
}

// A file in the program's own form: the edit's text is the bytes read, a text given to Save is
// kept as it is, and Restore gives back the bytes and the text.
TEST(TextFileEdit, FileInTheProgramsOwnFormIsItsOwnText)
{
    TempDir dir;
    const std::string bytes = test::Crlf({"[fltsim.0]", "texture=A", "", "[General]"});
    const fs::path file = dir.Write("aircraft.cfg", bytes);

    TextFileEdit edit(file.string());
    EXPECT_EQ(edit.Text(), bytes);
    std::string text = edit.Text() + "x=1\r\n";
    const char *buffer = text.data();
    edit.Save(std::move(text));
    EXPECT_EQ(edit.Text().data(), buffer) << "the saved text was copied";
    EXPECT_EQ(edit.Text(), bytes + "x=1\r\n");
    EXPECT_EQ(dir.Read("aircraft.cfg"), bytes + "x=1\r\n");
    edit.Save(std::string_view(edit.Text()).substr(0, bytes.size())); // a view of the edit's own text
    EXPECT_EQ(dir.Read("aircraft.cfg"), bytes);
    EXPECT_EQ(edit.Text(), bytes);
    edit.Save("y");
    edit.Restore();
    EXPECT_EQ(dir.Read("aircraft.cfg"), bytes);
    EXPECT_EQ(edit.Text(), bytes);
}

} // namespace
} // namespace skinwell
