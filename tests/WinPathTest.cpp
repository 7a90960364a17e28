#include "platform/WinPath.h"

#include "platform/FolderIndex.h"

#include "support/HomeWorld.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::EnvGuard;
using skinwell::test::TempDir;
using skinwell::test::WorkingDirGuard;

namespace {

#ifndef _WIN32
// Linux: drive letters of Wine prefixes, names matched without regard to case among a folder's
// entries, Windows-1252 names in UTF-8 on the disk.
TEST(WinPath, TypedSimulatorPathReachesFoldersWhateverTheirCaseOnDisk)
{
    TempDir tmp;
    test::WinePrefix prefix(tmp / "prefix");
    fs::path onDisk = prefix.DriveC() / "program files (x86)" / "MICROSOFT GAMES" / "Microsoft Flight Simulator X" /
                      "simobjects" / "AIRPLANES";
    fs::create_directories(onDisk);

    // This ends in a backslash and the suffixes below begin with one, so the doubled separator is
    // covered too.
    std::string e1 = "C:\\Program Files (x86)\\Microsoft Games\\Microsoft Flight Simulator X\\";
    fs::path resolved = ResolvePath(e1 + "\\SimObjects\\Airplanes\\");

    // The result runs through the dosdevices entry, not drive_c, and takes each folder's spelling
    // from the disk.
    EXPECT_EQ(resolved, prefix.Dir() / "dosdevices" / "c:" / "program files (x86)" / "MICROSOFT GAMES" /
                            "Microsoft Flight Simulator X" / "simobjects" / "AIRPLANES");
    EXPECT_TRUE(fs::equivalent(resolved, onDisk));
    // The lower-case root of the texture base search names the same folder.
    EXPECT_EQ(ResolvePath(e1 + "\\simobjects\\airplanes\\"), resolved);
}

TEST(WinPath, DriveLettersNameTheDrivesOfThePrefix)
{
    TempDir tmp;
    test::WinePrefix prefix(tmp / "prefix");
    // Nothing here creates Games or x.cfg, so they stay as written; the drive letter turns lower
    // case.
    EXPECT_EQ(ResolvePath("D:\\Games\\x.cfg"), prefix.Dir() / "dosdevices" / "d:" / "Games" / "x.cfg");
    EXPECT_EQ(ResolvePath("c:/"), prefix.Dir() / "dosdevices" / "c:");
}

// Drive letters name the drives of the prefix the simulator was found in: C: of a Proton prefix
// and C: of ~/.wine are different folders, Z: is the whole file system in both.
TEST(WinPath, DriveLettersNameTheDrivesOfTheChosenPrefix)
{
    TempDir tmp;
    test::WinePrefix wine(tmp / "wine");
    fs::create_directories(tmp / "pfx/drive_c/FSX/SimObjects");
    fs::create_directories(tmp / "pfx/dosdevices");
    // The target is relative to the link's own folder, so it leads from pfx/dosdevices to
    // pfx/drive_c.
    fs::create_directory_symlink("../drive_c", tmp / "pfx/dosdevices/c:");
    fs::create_directory_symlink("/", tmp / "pfx/dosdevices/z:");
    // Lower case here, FSX in the other prefix: the spelling that comes back shows which prefix
    // was searched.
    fs::create_directories(wine.DriveC() / "fsx");
    fs::create_directories(tmp / "Library/FSX");
    const std::string z = test::HomeWorld::ZPath(tmp / "library/fsx");

    // The setting outlasts this test, so the value it replaces is kept and put back at the end.
    const fs::path before = SetDrivePrefix(tmp / "pfx");
    EXPECT_EQ(DrivePrefix(), tmp / "pfx");
    EXPECT_EQ(ResolvePath("C:\\FSX\\simobjects"), tmp / "pfx/dosdevices/c:/FSX/SimObjects");
    EXPECT_TRUE(fs::equivalent(ResolvePath(z), tmp / "Library/FSX"));
    SetDrivePrefix(wine.Dir());
    // The same program path gave FSX a moment ago; a result remembered from the other prefix would
    // fail here.
    EXPECT_EQ(ResolvePath("C:\\FSX"), wine.Dir() / "dosdevices/c:/fsx");
    EXPECT_TRUE(fs::equivalent(ResolvePath("C:\\FSX"), wine.DriveC() / "fsx"));
    // Set empty, the drives are WINEPREFIX's again.
    SetDrivePrefix({});
    EXPECT_EQ(DrivePrefix(), wine.Dir());
    SetDrivePrefix(before);
}

TEST(WinPath, PrefixIsWineprefixElseWineInHome)
{
    {
        // The inner block ends this guard before the next one changes the same variable.
        EnvGuard wine("WINEPREFIX", "/opt/pfx");
        EXPECT_EQ(WinePrefix(), fs::path("/opt/pfx"));
    }
    EnvGuard wine("WINEPREFIX", std::nullopt);
    EnvGuard home("HOME", "/home/pilot");
    EXPECT_EQ(WinePrefix(), fs::path("/home/pilot/.wine"));
}

struct ResolveCase {
    const char *programPath;
    const char *expected; // relative to the working folder
};

// GoogleTest calls this to show a failing case. Bytes from 0x80 up are written as escapes, \xC9 as
// \xc9, because a lone Windows-1252 byte is not valid UTF-8.
void PrintTo(const ResolveCase &c, std::ostream *os)
{
    *os << '"';
    for (const char *p = c.programPath; *p; ++p) {
        // Without the cast, a signed char holding 0xC9 would be -55 and count as ASCII.
        if (static_cast<unsigned char>(*p) < 0x80)
            *os << *p;
        else
            *os << "\\x" << std::hex << (static_cast<unsigned char>(*p) & 0xFF) << std::dec;
    }
    *os << '"';
}

class ResolveRelative : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveRelative, ResolvesAgainstTheFoldersOnDisk)
{
    TempDir tmp;
    tmp.Write("Downloads/pkg One/installerinfo.txt", "x");
    tmp.Write("temp/Texture.A/file.bmp", "x");
    // On disk é is C3 A9 and ß is C3 9F. The case "CAF\xC9\\gro\xDF.txt" reaches this file by
    // folding É to é and turning the single bytes into UTF-8.
    tmp.Write("caf\xC3\xA9/Gro\xC3\x9F.txt", "x");
    tmp.Write("temp/\x80\x80.bmp", "not UTF-8"); // the program has no name for it: "??.bmp" is another
    // Declared after tmp, so it is destroyed first and the working folder is left before tmp goes.
    WorkingDirGuard cwd(tmp.Path());
    EXPECT_EQ(ResolvePath(GetParam().programPath).string(), GetParam().expected);

    // Within an operation the folders' index gives the same, at the first time and after.
    FolderIndex folders;
    // `folders` is not passed to ResolvePath; it takes part by being alive, so it has to stay in
    // scope for both calls.
    EXPECT_EQ(ResolvePath(GetParam().programPath).string(), GetParam().expected) << "indexed";
    EXPECT_EQ(ResolvePath(GetParam().programPath).string(), GetParam().expected) << "indexed, again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveRelative,
    ::testing::Values(ResolveCase{"downloads\\PKG ONE\\InstallerInfo.txt", "Downloads/pkg One/installerinfo.txt"},
                      ResolveCase{"downloads//pkg one\\\\installerinfo.txt", "Downloads/pkg One/installerinfo.txt"},
                      ResolveCase{"TEMP\\texture.a\\FILE.BMP", "temp/Texture.A/file.bmp"},
                      // trailing dots and blanks of a component go, as on Win32
                      ResolveCase{"temp. \\Texture.A..\\file.bmp ", "temp/Texture.A/file.bmp"},
                      ResolveCase{"temp\\.\\missing\\..\\Texture.A", "temp/Texture.A"},
                      ResolveCase{"..\\x", "../x"},
                      // what matches nothing stays as written, below a match too
                      ResolveCase{"temp\\New Folder\\Sub", "temp/New Folder/Sub"},
                      ResolveCase{"Temp\\", "temp"},
                      // Windows-1252 names are UTF-8 on disk; case folds beyond ASCII
                      ResolveCase{"CAF\xC9\\gro\xDF.txt", "caf\xC3\xA9/Gro\xC3\x9F.txt"},
                      ResolveCase{"temp\\??.bmp", "temp/??.bmp"},
                      ResolveCase{"temp\\texture.a\\..\\..\\TEMP\\Texture.A\\", "temp/Texture.A"},
                      ResolveCase{"TEMP\\texture.a\\..", "temp"},
                      ResolveCase{"", "."}));

TEST(WinPath, LeadingSlashIsANativePath)
{
    TempDir tmp;
    tmp.MakeDir("Images");
    std::string appDir = NativeToProgram(tmp.Path());
    EXPECT_EQ(ResolvePath(appDir + "\\images\\pic.jpg"), tmp.Path() / "Images" / "pic.jpg");
    // The trailing separator is dropped, and no drive is put in front of a path that starts with a
    // slash.
    EXPECT_EQ(ResolvePath("\\etc\\"), fs::path("/etc"));
}

// Needs a file system that keeps names differing in case apart, since both folders must exist side
// by side.
TEST(WinPath, ExactMatchWinsOverOtherCases)
{
    TempDir tmp;
    tmp.MakeDir("Aircraft");
    tmp.MakeDir("aircraft");
    WorkingDirGuard cwd(tmp.Path());
    EXPECT_EQ(ResolvePath("aircraft").string(), "aircraft");
    EXPECT_EQ(ResolvePath("Aircraft").string(), "Aircraft");
    EXPECT_EQ(ResolvePath("AIRCRAFT").string(), "Aircraft"); // the same one every time

    FolderIndex folders;
    // The inexact name is asked for first, so an index that answered by folded name alone would
    // then give Aircraft for "aircraft" as well.
    EXPECT_EQ(ResolvePath("AIRCRAFT\\x").string(), "Aircraft/x");
    EXPECT_EQ(ResolvePath("aircraft\\x").string(), "aircraft/x");
    EXPECT_EQ(ResolvePath("Aircraft\\x").string(), "Aircraft/x");
}

TEST(WinPath, CurrentDirectoryInProgramForm)
{
    TempDir tmp;
    fs::path dir = tmp.MakeDir("Skinwell \xE2\x82\xAC caf\xC3\xA9");
    WorkingDirGuard cwd(dir);
    EXPECT_EQ(CurrentDirectory(), NativeToProgram(tmp.Path()) + "/Skinwell \x80 caf\xE9");
    EXPECT_EQ(ResolvePath(CurrentDirectory()), fs::current_path());
}
#else
// Windows: the path is the system's own, made tidy by its text alone; the file system folds case.
struct WinResolveCase {
    const char *programPath;
    const wchar_t *expected;
};

void PrintTo(const WinResolveCase &c, std::ostream *os) { *os << '"' << c.programPath << '"'; }

class ResolveOnWindows : public ::testing::TestWithParam<WinResolveCase> {};

TEST_P(ResolveOnWindows, TakesThePathByItsText)
{
    EXPECT_EQ(ResolvePath(GetParam().programPath).wstring(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveOnWindows,
    ::testing::Values(WinResolveCase{"downloads//pkg one\\\\installerinfo.txt", L"downloads\\pkg one\\installerinfo.txt"},
                      WinResolveCase{"TEMP\\texture.a\\FILE.BMP", L"TEMP\\texture.a\\FILE.BMP"},
                      WinResolveCase{"temp. \\Texture.A..\\file.bmp ", L"temp\\Texture.A\\file.bmp"},
                      WinResolveCase{"temp\\.\\missing\\..\\Texture.A", L"temp\\Texture.A"},
                      WinResolveCase{"..\\x", L"..\\x"},
                      WinResolveCase{"Temp\\", L"Temp"},
                      WinResolveCase{"TEMP\\texture.a\\..", L"TEMP"},
                      WinResolveCase{"", L"."},
                      WinResolveCase{"C:/FS9/Aircraft", L"C:\\FS9\\Aircraft"},
                      WinResolveCase{"c:\\FS9\\..\\..\\x", L"c:\\x"},
                      WinResolveCase{"\\\\server\\share\\..\\x", L"\\\\server\\share\\x"},
                      WinResolveCase{"\\etc\\", L"\\etc"}));

// Names in the ANSI code page and back; a character without a form there is '?'; a record of a
// native path keeps every character.
TEST(WinPath, NamesCrossTheBoundaryInTheAnsiCodePage)
{
    if (::GetACP() == 1252) {
        EXPECT_EQ(ResolvePath("CAF\xC9\\gro\xDF \x80.txt").wstring(), L"CAF\u00C9\\gro\u00DF \u20AC.txt");
        EXPECT_EQ(NativeToProgram(fs::path(L"caf\u00E9\\\u20AC")), "caf\xE9\\\x80");
    }
    EXPECT_EQ(NativeToProgram(fs::path(L"x\u65E5\u0142.bmp")), "x??.bmp"); // no look-alike "l" for the "ł"
    EXPECT_EQ(NativeToProgram(fs::path(L"\\\\?\\C:\\FS9")), "C:\\FS9");
    EXPECT_EQ(NativeToProgram(fs::path(L"\\\\?\\UNC\\server\\share")), "\\\\server\\share");
    const fs::path wide(L"C:\\\u65E5\u20AC\\\u00E9");
    EXPECT_EQ(NativeFromBytes(NativeBytes(wide)), wide);
    EXPECT_EQ(NativeBytes(fs::path(L"\u00E9")), "\xC3\xA9");
}

TEST(WinPath, CurrentDirectoryInProgramForm)
{
    TempDir tmp;
    WorkingDirGuard cwd(tmp.Path());
    EXPECT_EQ(ResolvePath(CurrentDirectory()), fs::current_path());
    EXPECT_EQ(CurrentDirectory(), NativeToProgram(fs::current_path()));
}
#endif

TEST(WinPath, NamesCompareWithoutRegardToCase)
{
    // "_" (5F) sorting after "a" pins the fold to upper case: A is 41, below 5F, while a
    // lower-case a is 61 and would sort above it.
    struct {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"alpha", "Beta", -1}, {"Zeta", "beta", 1},  {"ZVR_Jet", "zvr_jet", 0}, {"a", "ab", -1},
        {"\xE9t\xE9", "\xC9T\xC9", 0}, {"\x9A", "\x8A", 0}, {"\xFF", "\x9F", 0}, {"_", "a", 1},
        // NTFS compares code points: the euro sign (U+20AC) sorts after every Latin-1 letter
        {"\x80", "\xFE", 1}, {"", "", 0},
    };
    for (const auto &c : cases) {
        int result = CompareNamesNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since just its sign is promised: 7 gives 1 - 0, and -7
        // gives 0 - 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(NamesEqualNoCase(c.a, c.b), c.sign == 0) << c.a << " / " << c.b;
    }
}

} // namespace
