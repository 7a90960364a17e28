// Installing packages into simulator folders of a Wine-style prefix, listing the products and
// deleting a livery's texture folder, all on real temp folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

#include "install/Install.h"
#include "platform/FileError.h"
#include "platform/FileFault.h"
#include "platform/FileInfo.h"
#include "support/ChildProcess.h"
#include "support/Links.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using skinwell::test::Crlf;
using skinwell::test::MakeReadOnly;
using skinwell::test::ReadFile;
using skinwell::test::TreeOf;

namespace skinwell {
namespace {

const std::string ConfigText =
    Crlf({"[fltsim.0]", "title=Example A", "texture=A", "", "[fltsim.1]", "title=Example B", "texture=B", "",
          "[General]", "atc_type=EXAMPLE"});
const std::string Descriptor = Crlf({"[fltsim.xx]", "title=Example C", "texture=C", "ui_variation=Example C scheme",
                                     "productfolder=Example-Jet", "description=Example C livery"});
const std::string NumberedDescriptor = Crlf({"[fltsim.2]", "title=Example C", "texture=C",
                                             "ui_variation=Example C scheme", "productfolder=Example-Jet",
                                             "description=Example C livery"});
const std::string InstalledConfigText =
    Crlf({"[fltsim.0]", "title=Example A", "texture=A", "", "[fltsim.1]", "title=Example B", "texture=B", "", ""}) +
    NumberedDescriptor + Crlf({"", "[General]", "atc_type=EXAMPLE"});

using FileMap = std::map<std::string, std::string>;

// The files of a folder (name -> bytes); subfolders appear as "name/".
FileMap FolderFiles(const fs::path &dir)
{
    FileMap files;
    if (!fs::is_directory(dir))
        return files;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (entry.is_directory() && !entry.is_symlink())
            files[name + "/"] = "";
        else
            files[name] = ReadFile(entry.path());
    }
    return files;
}

struct SimulatorCase {
    const char *name;
    Simulator simulator;
    std::string installPath; // as the program holds it
    std::string rootOnDisk;  // below drive_c
};

// A prefix with FS9 and FSX installed, the working folder with downloads/, and the product
// ZVR_Example_Jet in both simulators.
class InstallWorld {
public:
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    fs::path work = tmp.MakeDir("work");
    test::WorkingDirGuard cwd{work};
    PackageState state;

    static inline const SimulatorCase Fs9{"FS9", Simulator::FS9, "C:\\FS9", "FS9/Aircraft"};
    static inline const SimulatorCase Fsx{"FSX", Simulator::FSX, "C:\\Program Files\\Microsoft Games\\FSX",
                                          "Program Files/Microsoft Games/FSX/SimObjects/Airplanes"};

    fs::path Root(const SimulatorCase &sim) const { return prefix.DriveC() / sim.rootOnDisk; }
    fs::path Product(const SimulatorCase &sim) const { return Root(sim) / "ZVR_Example_Jet"; }

    void MakeProduct(const SimulatorCase &sim, const std::string &config = ConfigText) const
    {
        fs::create_directories(Product(sim));
        WriteAt(Product(sim) / "aircraft.cfg", config);
    }

    // downloads/<name>/installerinfo.txt and downloads/<name>/texture.C/<files>
    void MakePackage(const std::string &name, const FileMap &textures, const std::string &descriptor = Descriptor) const
    {
        tmp.Write("work/downloads/" + name + "/installerinfo.txt", descriptor);
        tmp.MakeDir("work/downloads/" + name + "/texture.C");
        for (const auto &[file, bytes] : textures)
            tmp.Write("work/downloads/" + name + "/texture.C/" + file, bytes);
    }

    static void WriteAt(const fs::path &path, const std::string &bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.flush()) << path;
    }

    bool Install(const SimulatorCase &sim, const std::string &package = "downloads\\PkgA")
    {
        return InstallPackage(package, sim.simulator, prefix.OnDriveC(sim.installPath), state);
    }
};

class InstallPackageTest : public ::testing::TestWithParam<SimulatorCase>, public InstallWorld {};

// The aircraft.cfg gets the numbered section in front of [General], the package's files land in the
// new texture folder, and for FSX the texbase bitmaps the package lacks are added (the lower-case
// listing path reaching SimObjects\Airplanes on a case-sensitive file system).
TEST_P(InstallPackageTest, WritesTheSectionAndCopiesTheTextures)
{
    const SimulatorCase &sim = GetParam();
    MakeProduct(sim);
    WriteAt(Product(sim) / "texbase" / "fuselage.bmp", "base fuselage");
    WriteAt(Product(sim) / "texbase" / "Wings.BMP", "base wings");
    WriteAt(Product(sim) / "texbase" / "notes.txt", "not a bitmap");
    MakePackage("PkgA", {{"fuselage.bmp", "package fuselage"}, {"thumbnail.jpg", "jpeg"}});

    ASSERT_TRUE(Install(sim));

    EXPECT_EQ(ReadFile(Product(sim) / "aircraft.cfg"), InstalledConfigText);
    FileMap expected{{"fuselage.bmp", "package fuselage"}, {"thumbnail.jpg", "jpeg"}};
    if (sim.simulator == Simulator::FSX)
        expected["Wings.BMP"] = "base wings";
    EXPECT_EQ(FolderFiles(Product(sim) / "texture.C"), expected);
    EXPECT_EQ(state.LiveryFolder, "texture.C");
    EXPECT_EQ(state.ProductFolder, "ZVR_Example_Jet");
    EXPECT_EQ(state.InstallerInfo, NumberedDescriptor);
    // The package itself is left as it was.
    EXPECT_EQ(FolderFiles(work / "downloads/PkgA/texture.C"),
              (FileMap{{"fuselage.bmp", "package fuselage"}, {"thumbnail.jpg", "jpeg"}}));
}

// A second install of the same package (a second click on INSTALL) is refused before anything
// is written: aircraft.cfg, the texture folder and a file the user changed there stay as they are.
TEST_P(InstallPackageTest, InstallingTwiceIsRefusedWithNothingChanged)
{
    const SimulatorCase &sim = GetParam();
    MakeProduct(sim);
    MakePackage("PkgA", {{"fuselage.bmp", "package fuselage"}, {"tail.bmp", "package tail"}});
    ASSERT_TRUE(Install(sim));
    WriteAt(Product(sim) / "texture.C" / "fuselage.bmp", "changed by the user");
    fs::remove(Product(sim) / "texture.C" / "tail.bmp");
    const FileMap before = TreeOf(Root(sim));

    try {
        Install(sim);
        ADD_FAILURE() << "installed twice";
    } catch (const AlreadyInstalledError &e) {
        EXPECT_STREQ(e.what(), "\"Example C\" is already installed in ZVR_Example_Jet ([fltsim.2]).");
    }
    EXPECT_EQ(TreeOf(Root(sim)), before);
}

// A subfolder of the livery folder is neither copied nor reported.
TEST_P(InstallPackageTest, SubfoldersOfTheLiveryFolderAreNotCopied)
{
    const SimulatorCase &sim = GetParam();
    MakeProduct(sim);
    MakePackage("PkgA", {{"fuselage.bmp", "package fuselage"}, {"extra/inner.bmp", "inner"}});

    ASSERT_TRUE(Install(sim));

    EXPECT_EQ(FolderFiles(Product(sim) / "texture.C"), (FileMap{{"fuselage.bmp", "package fuselage"}}));
}

// With no simulator chosen the package is read, then nothing is written.
TEST_P(InstallPackageTest, NoSimulatorReadsThePackageAndWritesNothing)
{
    const SimulatorCase &sim = GetParam();
    MakeProduct(sim);
    MakePackage("PkgA", {{"fuselage.bmp", "package fuselage"}});
    SimulatorCase none = sim;
    none.simulator = Simulator::None;

    EXPECT_FALSE(Install(none));

    EXPECT_EQ(state.LiveryFolder, "texture.C");
    EXPECT_EQ(state.ProductFolder, "ZVR_Example_Jet");
    EXPECT_EQ(state.InstallerInfo, Descriptor);
    EXPECT_EQ(ReadFile(Product(sim) / "aircraft.cfg"), ConfigText);
    EXPECT_FALSE(fs::exists(Product(sim) / "texture.C"));
}

// Names are matched as Windows matches them, also for the names the install itself has just
// made: the package's "texture.foo" reaches the aircraft's "Texture.Foo", the user's
// "FUSELAGE.BMP" there is not overwritten by the package's "fuselage.bmp", and for FSX the base
// bitmap "TAIL.BMP" is not copied over the "tail.bmp" the package has just put there.
TEST_P(InstallPackageTest, NamesInAnotherCaseAreTheSameFileAndKeepTheirContent)
{
    const SimulatorCase &sim = GetParam();
    MakeProduct(sim);
    WriteAt(Product(sim) / "Texture.Foo" / "FUSELAGE.BMP", "the user's fuselage");
    WriteAt(Product(sim) / "texbase" / "TAIL.BMP", "base tail");
    WriteAt(Product(sim) / "texbase" / "Glass.bmp", "base glass");
    tmp.Write("work/downloads/PkgFoo/installerinfo.txt", Descriptor);
    tmp.Write("work/downloads/PkgFoo/texture.foo/fuselage.bmp", "package fuselage");
    tmp.Write("work/downloads/PkgFoo/texture.foo/tail.bmp", "package tail");
    tmp.Write("work/downloads/PkgFoo/texture.foo/wings.bmp", "package wings");

    ASSERT_TRUE(Install(sim, "downloads\\PkgFoo"));

    // No second folder in another case: the one there is the aircraft's own (a file system that
    // folds case, as Windows' does, shows the same folder by either name, so its names are read).
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(Product(sim)))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::count(names.begin(), names.end(), "texture.foo"), 0);
    FileMap expected{{"FUSELAGE.BMP", "the user's fuselage"}, {"tail.bmp", "package tail"}, {"wings.bmp", "package wings"}};
    if (sim.simulator == Simulator::FSX)
        expected["Glass.bmp"] = "base glass";
    EXPECT_EQ(FolderFiles(Product(sim) / "Texture.Foo"), expected);
    EXPECT_EQ(ReadFile(Product(sim) / "aircraft.cfg"), InstalledConfigText);
}

INSTANTIATE_TEST_SUITE_P(Simulators, InstallPackageTest, ::testing::Values(InstallWorld::Fs9, InstallWorld::Fsx),
                         [](const auto &info) { return std::string(info.param.name); });

// Whether the aircraft has the package's livery already: a livery section whose texture value
// names the package's texture folder as the simulator reads the values (trimmed, one pair of
// quotes removed, letter case ignored; the trailing dots Windows drops from a folder name too).
struct DuplicateCase {
    const char *name;
    std::string section; // put in front of [General] of the aircraft.cfg
    std::string refusal; // empty: the package is installed
};

void PrintTo(const DuplicateCase &c, std::ostream *os) { *os << c.name; }

class DuplicateInstallTest : public ::testing::TestWithParam<DuplicateCase>, public InstallWorld {};

TEST_P(DuplicateInstallTest, ALiveryTheAircraftHasIsRefusedBeforeAnythingIsWritten)
{
    const std::string config = Crlf({"[fltsim.0]", "title=Example A", "texture=A", ""}) + GetParam().section +
                               Crlf({"[General]", "atc_type=EXAMPLE"});
    MakeProduct(Fs9, config);
    MakePackage("PkgA", {{"fuselage.bmp", "package fuselage"}});
    const FileMap before = TreeOf(Root(Fs9));

    std::string refusal;
    try {
        EXPECT_TRUE(Install(Fs9));
    } catch (const AlreadyInstalledError &e) {
        refusal = e.what();
    }
    EXPECT_EQ(refusal, GetParam().refusal);
    if (refusal.empty()) {
        EXPECT_EQ(ReadFile(Product(Fs9) / "texture.C" / "fuselage.bmp"), "package fuselage");
    } else {
        EXPECT_EQ(TreeOf(Root(Fs9)), before);
    }
}

const std::string RefusedAt1 = "\"Example C\" is already installed in ZVR_Example_Jet ([fltsim.1]).";

INSTANTIATE_TEST_SUITE_P(
    Sections, DuplicateInstallTest,
    ::testing::Values(
        DuplicateCase{"SameValue", Crlf({"[fltsim.1]", "title=Example C", "texture=C", ""}), RefusedAt1},
        DuplicateCase{"OtherTitleSameFolder", Crlf({"[fltsim.1]", "title=Example C floats", "texture=C", ""}), RefusedAt1},
        DuplicateCase{"CaseQuotesAndBlanks", Crlf({"[fltsim.1]", "title=Example C", "Texture = \"c\" ", ""}), RefusedAt1},
        DuplicateCase{"TrailingDot", Crlf({"[fltsim.1]", "texture=C.", ""}), RefusedAt1},
        DuplicateCase{"HeaderInOtherCase", Crlf({"[FLTSIM.1]", "texture=c", ""}),
                      "\"Example C\" is already installed in ZVR_Example_Jet ([FLTSIM.1])."},
        DuplicateCase{"OtherFolder", Crlf({"[fltsim.1]", "texture=C2", ""}), ""},
        DuplicateCase{"CommentedOut", Crlf({"[fltsim.1]", "texture=B", "//texture=C", "; texture=C", ""}), ""},
        DuplicateCase{"OnlyASecondTextureLine", Crlf({"[fltsim.1]", "texture=B", "texture=C", ""}), ""},
        DuplicateCase{"NotALiverySection", Crlf({"[Views]", "texture=C", ""}), ""}),
    [](const auto &info) { return std::string(info.param.name); });

class InstallFailureTest : public ::testing::Test, public InstallWorld {};

// File errors end the install with the platform's text after the full program path of the file;
// a product missing in the chosen simulator is said so, with the folder looked for. Nothing is
// written to aircraft.cfg and no texture folder is made.
TEST_F(InstallFailureTest, FileErrorsNameTheFileAndLeaveTheAircraftAsItWas)
{
    struct Case {
        const char *what;
        const SimulatorCase &sim;
        std::function<void(InstallFailureTest &)> setup;
        std::string package;
        int code;
        std::string text;
    };
    // The paths as the program names them: C:\ of the prefix (on Windows the folder drive_c).
    const std::string fs9Config = "\"" + prefix.OnDriveC("C:\\FS9\\Aircraft\\ZVR_Example_Jet\\aircraft.cfg") + "\": ";
    const Case cases[] = {
        {"missing aircraft folder", Fs9, [](InstallFailureTest &) {}, "downloads\\PkgA", ErrorPathNotFound,
         "ZVR_Example_Jet is not installed in FS9: \"" + prefix.OnDriveC("C:\\FS9\\Aircraft\\ZVR_Example_Jet") +
             "\" does not exist."},
        {"missing aircraft folder in FSX", Fsx, [](InstallFailureTest &) {}, "downloads\\PkgA", ErrorPathNotFound,
         "ZVR_Example_Jet is not installed in FSX: \"" +
             prefix.OnDriveC("C:\\Program Files\\Microsoft Games\\FSX\\SimObjects\\Airplanes\\ZVR_Example_Jet") +
             "\" does not exist."},
        {"aircraft folder without aircraft.cfg", Fs9,
         [](InstallFailureTest &t) { fs::create_directories(t.Product(Fs9)); }, "downloads\\PkgA", ErrorFileNotFound,
         fs9Config + "File not found"},
        {"read-only aircraft.cfg", Fs9,
         [](InstallFailureTest &t) {
             t.MakeProduct(Fs9);
             MakeReadOnly(t.Product(Fs9) / "aircraft.cfg");
         },
         "downloads\\PkgA", ErrorAccessDenied, fs9Config + "File access denied"},
        {"package without descriptor", Fs9,
         [](InstallFailureTest &t) {
             t.MakeProduct(Fs9);
             t.tmp.MakeDir("work/downloads/NoInfo/texture.C");
         },
         "downloads\\NoInfo", ErrorFileNotFound,
         "\"" + fs::canonical(work).string() + "\\downloads\\NoInfo\\installerinfo.txt\": File not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Windows removes no read-only file: what a case made read-only is made writable first.
        std::error_code ec;
        for (const auto &entry : fs::recursive_directory_iterator(tmp / "prefix/drive_c", ec))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(tmp / "prefix/drive_c");
        MakePackage("PkgA", {{"fuselage.bmp", "package fuselage"}});
        c.setup(*this);
        const FileMap before = TreeOf(tmp / "prefix/drive_c");

        try {
            Install(c.sim, c.package);
            ADD_FAILURE() << "installed";
        } catch (const FileError &e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(std::string(e.what()), c.text);
        }
        EXPECT_EQ(TreeOf(tmp / "prefix/drive_c"), before);
    }
}

// A package whose texture folder cannot be listed (no rights, a failing device) fails with the
// platform's text before anything is written: no section without its textures, no empty folder.
TEST_F(InstallFailureTest, TextureFolderThatCannotBeListedFailsBeforeAnythingIsWritten)
{
    for (const SimulatorCase &sim : {Fs9, Fsx}) {
        MakeProduct(sim);
        if (sim.simulator == Simulator::FSX)
            WriteAt(Product(sim) / "texbase" / "base.bmp", "base");
    }
    MakePackage("PkgA", {{"fuselage.bmp", "package fuselage"}});
    const struct {
        int error;
        int code;
    } cases[] = {{EACCES, ErrorAccessDenied}, {EIO, 1117}, {EMFILE, 4}};
    for (const SimulatorCase &sim : {Fs9, Fsx}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(sim.name) + ", errno " + std::to_string(c.error));
            const std::map<std::string, std::string> before = TreeOf(Root(sim));
            FileFault fault{.failCall = 0, .error = c.error, .only = "opendir"};
            SetFileFault(&fault);
            try {
                Install(sim);
                ADD_FAILURE() << "installed";
            } catch (const FileError &e) {
                EXPECT_EQ(e.Code(), c.code);
                EXPECT_EQ(std::string(e.what()),
                          "\"" + fs::canonical(work).string() + "\\downloads\\PkgA\\texture.C\": " + FileErrorText(c.code));
            }
            SetFileFault(nullptr);
            EXPECT_STREQ(fault.failed, "opendir");
            EXPECT_EQ(TreeOf(Root(sim)), before);
        }
        // Without the fault the same package installs.
        EXPECT_TRUE(Install(sim));
        EXPECT_EQ(ReadFile(Product(sim) / "texture.C" / "fuselage.bmp"), "package fuselage");
    }
}

// A package that cannot be installed as a whole is refused before anything is written: one without
// a livery folder (or no folder at all), and one whose productfolder= or folder name would reach out of the product's own
// folder (here into another maker's aircraft).
TEST_F(InstallFailureTest, UnusablePackagesAreRefusedBeforeAnythingIsWritten)
{
    MakeProduct(Fs9);
    WriteAt(Root(Fs9) / "Other" / "aircraft.cfg", ConfigText);
    tmp.Write("work/downloads/NoLivery/installerinfo.txt", Descriptor);
    std::string climbing = Descriptor;
    climbing.replace(climbing.find("Example-Jet"), 11, "Example-Jet\\..\\Other");
    MakePackage("Climbing", {{"fuselage.bmp", "x"}}, climbing);
    std::vector<const char *> packages = {"downloads\\Gone", "downloads\\NoLivery", "downloads\\Climbing"};
#ifndef _WIN32
    // A folder named ".. ", which Windows cannot have.
    tmp.Write("work/downloads/BlankName/installerinfo.txt", Descriptor);
    tmp.Write("work/downloads/BlankName/.. /fuselage.bmp", "x");
    packages.push_back("downloads\\BlankName");
#endif

    for (const char *package : packages) {
        SCOPED_TRACE(package);
        EXPECT_THROW(Install(Fs9, package), PackageError);
        EXPECT_EQ(ReadFile(Product(Fs9) / "aircraft.cfg"), ConfigText);
        EXPECT_EQ(ReadFile(Root(Fs9) / "Other" / "aircraft.cfg"), ConfigText);
        EXPECT_FALSE(fs::exists(Root(Fs9) / "fuselage.bmp"));
        EXPECT_FALSE(fs::exists(Product(Fs9) / "fuselage.bmp"));
    }
}

class InstallRaceTest : public ::testing::TestWithParam<const char *>, public InstallWorld {};

// Another program creates a texture file while the install copies: the install knows the texture
// folder's names from before, but still never overwrites the file, whether it was made in the
// case the install uses or in another. To make the moment certain, the package's "b.bmp" is a
// named pipe: the install's copy of it waits until the other program has opened it for writing,
// and then reads until it is closed; the other program creates its file in between, so the file
// is there after the copy of a.bmp (when the install already knows the folder) and before the copy
// of c.bmp.
#ifndef _WIN32
// (Windows has no named pipes in folders.)
TEST_P(InstallRaceTest, AFileMadeByAnotherProgramDuringTheCopiesIsNotOverwritten)
{
    const std::string theirName = GetParam();
    MakeProduct(Fs9);
    MakePackage("PkgA", {{"a.bmp", "package a"}, {"c.bmp", "package c"}});
    const fs::path pipe = work / "downloads/PkgA/texture.C/b.bmp";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const fs::path theirs = Product(Fs9) / "texture.C" / theirName;

    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        const int writer = open(pipe.c_str(), O_WRONLY); // waits for the install's copy of b.bmp
        FILE *made = fopen(theirs.c_str(), "wbx");
        const bool wrote = made && fputs("their c", made) >= 0 && fclose(made) == 0;
        const bool piped = writer >= 0 && write(writer, "package b", 9) == 9 && close(writer) == 0;
        _exit(wrote && piped ? 0 : 1);
    }
    const bool installed = Install(Fs9);
    // Once the install has read b.bmp to its end the other program has closed the pipe and is
    // about to exit: it gets time for that, and is ended only when the pipe was never opened.
    int status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 500 && (ended = waitpid(other, &status, WNOHANG)) == 0; ++wait)
        usleep(10000);
    if (ended == 0) {
        kill(other, SIGKILL);
        ended = waitpid(other, &status, 0);
    }
    ASSERT_EQ(ended, other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program did not run to its end";
    ASSERT_TRUE(installed);

    EXPECT_EQ(ReadFile(theirs), "their c");
    EXPECT_EQ(ReadFile(Product(Fs9) / "texture.C" / "a.bmp"), "package a");
    EXPECT_EQ(ReadFile(Product(Fs9) / "texture.C" / "b.bmp"), "package b");
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallRaceTest, ::testing::Values("c.bmp", "C.BMP"),
                         [](const auto &info) { return std::string(info.param) == "c.bmp" ? "SameCase" : "OtherCase"; });
#endif

class InstallAllOrNothingTest : public ::testing::Test, public InstallWorld {
protected:
    // The text of the failure that install throws; empty when it throws none.
    static std::string FailureOf(const std::function<void()> &install)
    {
        try {
            install();
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    }
};

// A texture that cannot be copied for another reason than an existing target ends the install,
// and what the install did is undone: aircraft.cfg has its bytes from before (not the text as
// loading gives it), the texture folder and every file copied into it are gone, and nothing else
// is touched. Here the package brings a link to nowhere (FS9), the product's texbase one (FSX,
// after the package's own textures were copied), or the texture folder's name is taken by a file.
TEST_F(InstallAllOrNothingTest, ACopyThatFailsUndoesTheInstall)
{
    struct Case {
        const char *what;
        const SimulatorCase &sim;
        std::function<void(InstallAllOrNothingTest &)> setup;
        std::string failure;
    };
    const std::string fs9Target = prefix.OnDriveC("C:\\FS9\\Aircraft\\ZVR_Example_Jet\\texture.C\\");
    const std::string fsxProduct =
        prefix.OnDriveC("C:\\Program Files\\Microsoft Games\\FSX\\SimObjects\\Airplanes\\ZVR_Example_Jet\\");
    const Case cases[] = {
#ifndef _WIN32
        {"a link to nowhere in the package", Fs9,
         [](InstallAllOrNothingTest &t) { fs::create_symlink("missing.bmp", t.work / "downloads/PkgA/texture.C/b.bmp"); },
         "Cannot copy \"downloads\\PkgA\\texture.C\\b.bmp\" to \"" + fs9Target + "b.bmp\": File not found"},
        {"a link to nowhere in texbase", Fsx,
         [](InstallAllOrNothingTest &t) {
             WriteAt(t.Product(Fsx) / "texbase/base.bmp", "base");
             fs::create_symlink("missing.bmp", t.Product(Fsx) / "texbase/broken.bmp");
         },
         "Cannot copy \"" + fsxProduct + "texbase\\broken.bmp\" to \"" + fsxProduct + "texture.C\\broken.bmp\": File not found"},
#endif
        {"the texture folder's name taken by a file", Fs9,
         [](InstallAllOrNothingTest &t) { WriteAt(t.Product(Fs9) / "texture.C", "a file"); },
         "Cannot copy \"downloads\\PkgA\\texture.C\\a.bmp\" to \"" + fs9Target + "a.bmp\": Invalid filename"},
    };
    // Bytes that loading would change: LF line ends, a lone CR, a Ctrl-Z with text after it.
    const std::string config = "[fltsim.0]\ntitle=Example A\r\ntexture=A\r\r\n\r\n[General]\r\natc_type=EXAMPLE\r\n\x1a junk";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Windows removes no read-only file: what a case made read-only is made writable first.
        std::error_code ec;
        for (const auto &entry : fs::recursive_directory_iterator(tmp / "prefix/drive_c", ec))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove_all(tmp / "prefix/drive_c");
        fs::remove_all(work / "downloads");
        MakeProduct(c.sim, config);
        MakePackage("PkgA", {{"a.bmp", "package a"}, {"c.bmp", "package c"}});
        MakeReadOnly(work / "downloads/PkgA/texture.C/c.bmp"); // its copy is read-only too
        c.setup(*this);
        const FileMap before = TreeOf(Root(c.sim));

        EXPECT_EQ(FailureOf([&] { Install(c.sim); }), c.failure);

        EXPECT_EQ(ReadFile(Product(c.sim) / "aircraft.cfg"), config);
        EXPECT_EQ(TreeOf(Root(c.sim)), before);
    }
}

// The installs of one run (the packages of one downloaded archive) are undone together: when the
// second fails, the first one's section and texture folder go as well, in its own aircraft too.
TEST_F(InstallAllOrNothingTest, AFailingPackageUndoesTheWholeRun)
{
    MakeProduct(Fs9);
    fs::create_directories(Root(Fs9) / "ZVR_Other");
    WriteAt(Root(Fs9) / "ZVR_Other/aircraft.cfg", ConfigText);
    MakePackage("PkgA", {{"a.bmp", "package a"}});
    std::string other = Descriptor;
    other.replace(other.find("Example-Jet"), 11, "Other");
    MakePackage("PkgB", {{"b.bmp", "package b"}}, other);
    MakePackage("PkgC", {{"c.bmp", "package c"}});
#ifndef _WIN32
    fs::create_symlink("missing.bmp", work / "downloads/PkgC/texture.C/d.bmp");
#else
    // Another program holds the last package's file open without sharing it.
    const fs::path heldFile = work / "downloads/PkgC/texture.C/c.bmp";
    const HANDLE held = ::CreateFileW(heldFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#endif
    const FileMap before = TreeOf(Root(Fs9));

    const std::string failure = FailureOf([&] {
        InstallAllOrNothing([&](InstallRun &run) {
            for (const char *package : {"downloads\\PkgA", "downloads\\PkgB", "downloads\\PkgC"})
                InstallPackage(package, Fs9.simulator, prefix.OnDriveC(Fs9.installPath), state, run);
        });
    });

#ifndef _WIN32
    EXPECT_TRUE(failure.starts_with("Cannot copy \"downloads\\PkgC\\texture.C\\d.bmp\"")) << failure;
#else
    ::CloseHandle(held);
    EXPECT_TRUE(failure.starts_with("Cannot copy \"downloads\\PkgC\\texture.C\\c.bmp\"")) << failure;
    EXPECT_TRUE(failure.ends_with(": I/O error 32")) << failure;
#endif
    EXPECT_EQ(TreeOf(Root(Fs9)), before);
}

#ifdef _WIN32
// The running simulator holds aircraft.cfg open without sharing it: the install fails whole with
// the sharing violation's text, and nothing of it is left.
TEST_F(InstallAllOrNothingTest, AnAircraftCfgHeldOpenFailsTheInstallWhole)
{
    MakeProduct(Fs9);
    MakePackage("PkgA", {{"a.bmp", "package a"}});
    const FileMap before = TreeOf(Root(Fs9));
    const fs::path config = Product(Fs9) / "aircraft.cfg";
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        SCOPED_TRACE(share == 0 ? "held without sharing" : "held for reading alone");
        const HANDLE held = ::CreateFileW(config.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const std::string failure = FailureOf([&] { Install(Fs9); });
        ::CloseHandle(held);
        EXPECT_TRUE(failure.ends_with(": I/O error 32")) << failure;
        EXPECT_EQ(TreeOf(Root(Fs9)), before);
    }
}
#endif

// Two packages of one run may name their product in two spellings: one aircraft, so one lock,
// taken once (a second lock of the same folder would wait for the first for good), and both
// sections are kept.
TEST_F(InstallAllOrNothingTest, OneAircraftNamedTwiceInOneRunIsLockedOnce)
{
    MakeProduct(Fs9);
    MakePackage("PkgA", {{"a.bmp", "package a"}});
    std::string shouting = Descriptor;
    shouting.replace(shouting.find("Example-Jet"), 11, "EXAMPLE-JET");
    shouting.replace(shouting.find("title=Example C"), 15, "title=Example D");
    MakePackage("PkgB", {{"b.bmp", "package b"}}, shouting);

    InstallAllOrNothing([&](InstallRun &run) {
        InstallPackage("downloads\\PkgA", Fs9.simulator, prefix.OnDriveC(Fs9.installPath), state, run);
        InstallPackage("downloads\\PkgB", Fs9.simulator, prefix.OnDriveC(Fs9.installPath), state, run);
    });

    const std::string config = ReadFile(Product(Fs9) / "aircraft.cfg");
    EXPECT_NE(config.find("[fltsim.2]\r\ntitle=Example C"), std::string::npos) << config;
    EXPECT_NE(config.find("[fltsim.3]\r\ntitle=Example D"), std::string::npos) << config;
    EXPECT_EQ(FolderFiles(Product(Fs9) / "texture.C"), (FileMap{{"a.bmp", "package a"}, {"b.bmp", "package b"}}));
}

// In a child process: the package of the first argument installed into FS9 at the second, from
// the working folder of the third, once the file of the fourth is there (so that two children
// go at the same moment). The exit code: 0 installed, 1 not, 2 it failed.
SKINWELL_CHILD_WORK(InstallOnSignal)
{
    test::WorkingDirGuard cwd(arguments.at(2));
    test::TellParent("ready");
    while (!fs::exists(arguments.at(3)))
        std::this_thread::yield();
    try {
        PackageState own;
        return InstallPackage(arguments.at(0), Simulator::FS9, arguments.at(1), own) ? 0 : 1;
    } catch (...) {
        return 2;
    }
}

// Two Skinwell processes install different packages into one aircraft.cfg at the same moment,
// 50 times: the lock lets one read, change and save while the other waits, so both sections are
// there every time, numbered one after the other.
TEST_F(InstallAllOrNothingTest, TwoProcessesInstallingIntoOneAircraftKeepBothSections)
{
    MakePackage("PkgA", {{"a.bmp", "package a"}});
    std::string second = Descriptor;
    second.replace(second.find("title=Example C"), 15, "title=Example D");
    second.replace(second.find("texture=C"), 9, "texture=D");
    tmp.Write("work/downloads/PkgB/installerinfo.txt", second);
    tmp.Write("work/downloads/PkgB/texture.D/b.bmp", "package b");

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(Product(Fs9));
        MakeProduct(Fs9);
        const fs::path go = tmp / ("go" + std::to_string(round));
        std::vector<std::unique_ptr<test::ChildProcess>> installers;
        for (const char *package : {"downloads\\PkgA", "downloads\\PkgB"}) {
            installers.push_back(std::make_unique<test::ChildProcess>(
                "InstallOnSignal",
                std::vector<std::string>{package, prefix.OnDriveC(Fs9.installPath), work.string(), go.string()}));
            ASSERT_EQ(installers.back()->ReadLine(), "ready");
        }
        tmp.Write("go" + std::to_string(round), ""); // both go
        for (const auto &installer : installers)
            EXPECT_EQ(installer->Wait(), 0) << "an install failed";
        const std::string config = ReadFile(Product(Fs9) / "aircraft.cfg");
        EXPECT_NE(config.find("title=Example C"), std::string::npos) << config;
        EXPECT_NE(config.find("title=Example D"), std::string::npos) << config;
        EXPECT_NE(config.find("[fltsim.2]"), std::string::npos) << config;
        EXPECT_NE(config.find("[fltsim.3]"), std::string::npos) << config;
        if (HasFailure())
            break;
    }
}

TEST(ListInstalledProductsTest, ListsZvrEntriesWithoutADotInAnyCase)
{
    test::TempDir tmp;
    test::WinePrefix prefix(tmp / "prefix");
    const fs::path root = prefix.DriveC() / "FS9" / "Aircraft";
    for (const char *dir : {"ZVR_Jet", "zvr_lower", "ZVR_My.Plane", "Other", "XZVR_Jet"})
        fs::create_directories(root / dir);
    tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Notes", "a file without a dot");
    tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_readme.txt", "");

    EXPECT_EQ(ListInstalledProducts(prefix.OnDriveC("C:\\FS9\\Aircraft\\")),
              (std::vector<std::string>{"ZVR_Jet", "zvr_lower", "ZVR_Notes"}));
#ifndef _WIN32
    // Any case of the drive's path reaches it, as drive C of the prefix.
    EXPECT_EQ(ListInstalledProducts("c:\\fs9\\aircraft\\"),
              (std::vector<std::string>{"ZVR_Jet", "zvr_lower", "ZVR_Notes"}));
#endif
    EXPECT_TRUE(ListInstalledProducts(prefix.OnDriveC("C:\\Missing\\Aircraft\\")).empty());
}

class DeleteTextureFolderTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    fs::path product = prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Jet";
    const std::string productPath = prefix.OnDriveC("C:\\FS9\\Aircraft\\ZVR_Jet");

    fs::path Write(const fs::path &path, const std::string &bytes)
    {
        InstallWorld::WriteAt(path, bytes);
        return path;
    }
};

// Files, hidden files and links go, the emptied folder goes; what a link points to stays.
TEST_F(DeleteTextureFolderTest, DeletesTheFilesAndTheEmptiedFolder)
{
    const fs::path folder = product / "texture.Bravo";
    Write(folder / "fuselage.bmp", "f");
    Write(folder / "Wings.BMP", "w");
    Write(folder / ".hidden", "h");
    const fs::path outsideFile = Write(tmp / "outside" / "keep.bmp", "keep");
    fs::create_directories(tmp / "outside" / "dir");
    Write(tmp / "outside" / "dir" / "inner.bmp", "inner");
#ifndef _WIN32
    fs::create_symlink(outsideFile, folder / "link.bmp");
#endif
    test::MakeFolderLink(folder / "linkdir", tmp / "outside" / "dir"); // on Windows a junction; Wine makes none

    DeleteTextureFolder(productPath, "Bravo");

    EXPECT_FALSE(LinkInfo(folder).Exists());
    EXPECT_EQ(ReadFile(outsideFile), "keep");
    EXPECT_EQ(ReadFile(tmp / "outside" / "dir" / "inner.bmp"), "inner");
}

// A subfolder is not entered and a read-only file stays, so the folder stays too; a missing
// folder is no failure.
TEST_F(DeleteTextureFolderTest, LeavesSubfoldersAndReadOnlyFiles)
{
    const fs::path folder = product / "texture.Bravo";
    Write(folder / "fuselage.bmp", "f");
    Write(folder / "sub" / "inner.bmp", "inner");
    MakeReadOnly(Write(folder / "locked.bmp", "locked"));

    DeleteTextureFolder(productPath, "bravo"); // names match without regard to case
    DeleteTextureFolder(productPath, "Missing");

    EXPECT_EQ(FolderFiles(folder), (FileMap{{"locked.bmp", "locked"}, {"sub/", ""}}));
    EXPECT_EQ(ReadFile(folder / "sub" / "inner.bmp"), "inner");
}

// Values that do not name a folder of the product's own, a texture folder that is a link (to
// elsewhere or to another livery's folder), and a file name holding "\" (possible on Linux) delete nothing outside the folder.
TEST_F(DeleteTextureFolderTest, DeletesNothingOutsideItsOwnFolder)
{
    const fs::path config = Write(product / "aircraft.cfg", ConfigText);
    const fs::path plain = Write(product / "texture" / "keep.bmp", "keep"); // "texture." names this
    const fs::path sibling = Write(product / "texture.Alpha" / "keep.bmp", "keep");
    const fs::path outside = Write(tmp / "outside" / "keep.bmp", "keep");
    const bool linked = test::MakeFolderLink(product / "texture.Link", tmp / "outside") &&
                        test::MakeFolderLink(product / "texture.Alias", product / "texture.Alpha");
#ifndef _WIN32
    Write(product / "texture.Evil" / "..\\aircraft.cfg", "trap");
#endif
    Write(product / "texture.Evil" / "other.bmp", "o");

    for (const char *value : {"", "..", " . ", "Alpha\\..", "..\\texture.Alpha", "../texture.Alpha", "Link", "Alias", "Evil"})
        DeleteTextureFolder(productPath, value);

    EXPECT_EQ(ReadFile(config), ConfigText);
    for (const fs::path &kept : {plain, sibling, outside})
        EXPECT_EQ(ReadFile(kept), "keep") << kept;
    if (linked) {
        EXPECT_EQ(LinkInfo(product / "texture.Link").kind, FileKind::Link);
        EXPECT_EQ(LinkInfo(product / "texture.Alias").kind, FileKind::Link);
    }
#ifndef _WIN32
    EXPECT_EQ(FolderFiles(product / "texture.Evil"), (FileMap{{"..\\aircraft.cfg", "trap"}}));
#else
    EXPECT_FALSE(fs::exists(product / "texture.Evil"));
#endif
}

} // namespace
} // namespace skinwell
