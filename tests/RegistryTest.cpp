/*
 * Checks how registry files in Wine's text format are parsed and looked up, from the fixture, from
 * hand-written text and from files built to be damaged or huge. Registry reads one file, either
 * whole or only for a list of named keys, and the tests hold both ways against each other.
 * RegistryView then asks several prefixes in order and reports which one answered. Three outcomes
 * are kept apart throughout: an absent key or value gives false or nullopt, a value that is not a
 * string throws RegistryError, and a key outside the named list throws std::logic_error.
 */
#include "platform/RegistryFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::FixturePath;
using skinwell::test::ReadFile;
using skinwell::test::TempDir;

namespace {

// Written without Wow6432Node, though a win64 file stores the key below it: the lookup adds that
// part itself. The spelling in lower case also exercises matching without regard to case.
const char *const kFs9Key = "software\\microsoft\\microsoft games\\flight simulator\\9.0";
const char *const kFsxKey = "software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0";
// Sits directly below Software in the fixture, so only a win32 file shows it. The blank and the
// brackets test that a "]" inside a name does not end the key line early.
const char *const kTestKey = "SOFTWARE\\test\\sub key [x]";

std::string FixtureText() { return ReadFile(FixturePath("system.reg")); }

// The replaced marker is 11 characters long, as is its replacement, so nothing else in the text
// moves. The result holds the same sections as the fixture but is read without redirection.
std::string Win32Text()
{
    std::string text = FixtureText();
    std::size_t arch = text.find("#arch=win64");
    EXPECT_NE(arch, std::string::npos);
    return text.replace(arch, 11, "#arch=win32");
}

// Returns the message of the RegistryError, or an empty string when the read succeeds, so
// comparing with a real message also fails if nothing was thrown. Other exceptions pass through to
// the test.
std::string ErrorOf(const Registry &reg, const char *key, const char *name)
{
    try {
        reg.ReadString(key, name);
    } catch (const RegistryError &e) {
        return e.what();
    }
    return "";
}

TEST(Registry, SimulatorKeysOfA64BitPrefixInThe32BitView)
{
    TempDir tmp;
    fs::path file = tmp / "system.reg";
    fs::copy_file(FixturePath("system.reg"), file);
    Registry reg(file);

    EXPECT_TRUE(reg.KeyExists(kFs9Key));
    EXPECT_TRUE(reg.ValueExists(kFs9Key, "exe path"));
    EXPECT_EQ(reg.ReadString(kFs9Key, "exe path"), "C:\\Program Files (x86)\\Microsoft Games\\Flight Simulator 9");
    EXPECT_EQ(reg.ReadString(kFsxKey, "SetupPath"),
              "C:\\Program Files (x86)\\Microsoft Games\\Microsoft Flight Simulator X\\");
    // Keys that only hold other keys exist too.
    EXPECT_TRUE(reg.KeyExists("Software\\Microsoft"));
    // A path that already names Wow6432Node is looked up as written and not redirected a second
    // time.
    EXPECT_TRUE(reg.KeyExists("software\\wow6432node\\microsoft\\microsoft games"));
    // Keys of the 64-bit side are not in this view.
    EXPECT_FALSE(reg.KeyExists(kTestKey));
    // "9" is only the beginning of "9.0", as "exe" is of "exe path": names must match whole, not
    // by prefix.
    EXPECT_FALSE(reg.KeyExists("software\\microsoft\\microsoft games\\flight simulator\\9"));
    EXPECT_FALSE(reg.ValueExists(kFs9Key, "exe"));
    // A missing value in an existing key and a missing key look the same to the caller: nullopt,
    // no exception.
    EXPECT_EQ(reg.ReadString(kFs9Key, "SetupPath"), std::nullopt);
    EXPECT_EQ(reg.ReadString("software\\none", "exe path"), std::nullopt);
}

// The marker line alone decides the view: with win32 the test key becomes visible, the simulator
// key is no longer found under its short path, and Wow6432Node is a key like any other.
TEST(Registry, A32BitPrefixReadsSoftwareItself)
{
    Registry reg = Registry::FromText(Win32Text());
    EXPECT_TRUE(reg.KeyExists(kTestKey));
    EXPECT_FALSE(reg.KeyExists(kFs9Key));
    EXPECT_TRUE(reg.KeyExists("Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0"));
}

// The empty name asks for the key's default value. A value of another type still exists for
// ValueExists; only reading it throws, and the message repeats the name as the caller spelled it.
TEST(Registry, ValuesDecodedAsStoredAndOtherTypesRefused)
{
    Registry reg = Registry::FromText(Win32Text());
    struct {
        const char *name;
        std::optional<std::string> text; // nullopt: not a string
    } cases[] = {
        {"exp", "%ProgramFiles%\\X"}, // expandable, not expanded
        {"QUOTE", "a \"quoted\" name"},
        {"unicode", "Fl\xFCgel \x96 ??"}, // en dash has a Windows-1252 form, the ideographs none
        {"hexnext", "\xFC" "a \xFC z"},   // \x takes up to four hex digits
        {"", "default"},
        {"multi", std::nullopt},
        {"num", std::nullopt},
        {"bin", std::nullopt},
        {"hardwareid", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(reg.ValueExists(kTestKey, c.name)) << c.name;
        if (c.text)
            EXPECT_EQ(reg.ReadString(kTestKey, c.name), c.text) << c.name;
        else
            EXPECT_EQ(ErrorOf(reg, kTestKey, c.name), std::string("Invalid data type for '") + c.name + "'");
    }
}

TEST(Registry, StringForms)
{
    // Each escape is doubled for C++, so the parser sees \101, which is octal 65 or "A", and \x42,
    // which is "B". A backslash before a character without special meaning, as in \[, just yields
    // that character. The bytes in hex(1) and hex(2) are UTF-16 little endian with a terminator:
    // 41,00,e9,00,00,00 is "A" and 0xE9.
    Registry reg = Registry::FromText("WINE REGISTRY Version 2\n"
                                      "#arch=win32\n"
                                      "[Software\\\\K] 1\n"
                                      "\"empty\"=\"\"\n"
                                      "\"nul\"=\"ab\\0cd\"\n"
                                      "\"octal\"=\"\\101\\x42\\t\\[\"\n"
                                      "\"pair\"=\"\\xd83d\\xde00!\"\n"
                                      "\"utf8\"=\"caf\xC3\xA9\"\n"
                                      "\"hexsz\"=hex(1):41,00,e9,00,00,00\n"
                                      "\"hexexp\"=hex(2):25,00,41,00,\\\n"
                                      "  25,00,00,00\n"
                                      "\"hexnone\"=hex(1):\n"
                                      "\"Mixed Case\"=str(2):\"\"\n"
                                      "\"link\"=hex(6):41,00\n");
    // Text ends at an embedded NUL, so "ab\0cd" reads as "ab". The surrogate pair is one character
    // without a Windows-1252 form and gives one "?", not two. The UTF-8 bytes C3 A9 become the
    // single byte E9.
    struct {
        const char *name;
        std::string text;
    } cases[] = {{"empty", ""},     {"nul", "ab"},     {"octal", "AB\t["},  {"pair", "?!"},
                 {"utf8", "caf\xE9"}, {"hexsz", "A\xE9"}, {"hexexp", "%A%"}, {"hexnone", ""},
                 {"MIXED case", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(reg.ReadString("software\\k", c.name), c.text) << c.name;
    EXPECT_EQ(ErrorOf(reg, "software\\k", "link"), "Invalid data type for 'link'");
}

// Whatever is wrong with the file, every lookup finds nothing and nothing fails.
TEST(Registry, BadFilesAreAbsentForEveryLookup)
{
    // Asks through all three lookups and also for "software", the parent of everything in the
    // fixture, so a parser that keeps the sections read before the damage is caught.
    auto expectEmpty = [](const Registry &reg, const std::string &what) {
        EXPECT_FALSE(reg.KeyExists(kFs9Key)) << what;
        EXPECT_FALSE(reg.KeyExists(kFsxKey)) << what;
        EXPECT_FALSE(reg.KeyExists("software")) << what;
        EXPECT_FALSE(reg.ValueExists(kFs9Key, "exe path")) << what;
        EXPECT_EQ(reg.ReadString(kFsxKey, "SetupPath"), std::nullopt) << what;
    };
    const std::string text = FixtureText();
    // Cut short anywhere but at the end of a line.
    for (std::size_t size = 0; size < text.size(); ++size) {
        // Cuts right after a line break are left out because whole lines can form a valid shorter
        // file. The test for size 0 comes first, as text[size - 1] has no character to look at
        // there.
        if (size == 0 || text[size - 1] != '\n')
            expectEmpty(Registry::FromText(text.substr(0, size)), "cut at " + std::to_string(size));
    }
    // Cut after a line that announces a continuation.
    expectEmpty(Registry::FromText(text.substr(0, text.rfind("  00,00"))), "cut after a continued line");

    std::string binary;
    // 131 is odd, so the sequence runs through all 256 byte values before it repeats, NUL and line
    // breaks among them. The data is the same on every run.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 131 + 7) % 256);
    // These registries are read without a list of named keys, so one bad line in an added section
    // is enough to hide the intact simulator keys too. Each entry changes a copy; text itself
    // stays whole for the checks after the table.
    const std::pair<std::string, std::string> broken[] = {
        {"binary", binary},
        {"binary after the header", "WINE REGISTRY Version 2\n" + binary + "\n"},
        {"NUL inside", std::string(text).insert(text.find("Flight Simulator 9"), 1, '\0')},
        {"other header", "REGEDIT4\n" + text.substr(text.find('\n') + 1)},
        {"value before any key", "WINE REGISTRY Version 2\n\"a\"=\"b\"\n" + text.substr(text.find('\n') + 1)},
        {"unterminated string", text + "[Software\\\\X]\n\"a\"=\"b\n"},
        {"unknown type", text + "[Software\\\\X]\n\"a\"=qword:1\n"},
        {"bad hex", text + "[Software\\\\X]\n\"a\"=hex:0g\n"},
        {"empty", ""},
    };
    for (const auto &[what, bytes] : broken)
        expectEmpty(Registry::FromText(bytes), what);

    TempDir tmp;
    expectEmpty(Registry(tmp / "missing.reg"), "missing file");
    expectEmpty(Registry(tmp.Path()), "a folder");
    // Relies on this offset falling inside a line of the fixture. If the fixture changes and the
    // cut lands on a line end, the shorter file may be read as a valid one.
    fs::path file = tmp.Write("cut.reg", text.substr(0, text.size() / 2 + 3));
    expectEmpty(Registry(file), "cut file");
}

TEST(Registry, DefaultFileIsInThePrefix)
{
    TempDir tmp;
    test::WinePrefix prefix(tmp / "pfx");
    EXPECT_EQ(Registry::DefaultFile(), prefix.SystemReg());
    // The two arguments are the FS9 and the FSX path; nullopt leaves a simulator out.
    prefix.WriteSystemReg(test::SystemRegText("C:\\FS9", std::nullopt));
    EXPECT_EQ(Registry(Registry::DefaultFile()).ReadString(kFs9Key, "exe path"), "C:\\FS9");
}

} // namespace

namespace {

const char *const kSteamKey = "Software\\Microsoft\\Microsoft Games\\Flight Simulator - Steam Edition\\10.0";

// Sections Wine writes by the thousand (at least one), none of them a key the lookups want.
std::string Filler(std::size_t bytes)
{
    std::string text;
    // Runs once even for 0 bytes and stops after the section that reaches the size, so the result
    // may be longer than asked for by part of a section. The blank line at the end lets any
    // section follow directly.
    for (unsigned n = 0; n == 0 || text.size() < bytes; ++n)
        text += "[Software\\\\Wow6432Node\\\\Classes\\\\CLSID\\\\{" + std::to_string(n) +
                "}\\\\InprocServer32] 1700000000\n#time=1da1234567890ab\n@=\"C:\\\\windows\\\\system32\\\\x.dll\"\n"
                "\"ThreadingModel\"=\"Both\"\n\n";
    return text;
}

// The keys named are read as when every key is read, wherever they stand in a file of many
// sections, also across the pieces the file is read in.
TEST(Registry, NamedKeysReadAsWhenEveryKeyIsRead)
{
    // The fixture cut into its prolog, the FS9 section and the rest, to put other sections between.
    const std::string fixture = FixtureText();
    // Takes the first section of the fixture to be the FS9 one. The added 2 keeps the blank line
    // with that section, so the three parts join again without loss, whatever is put between them.
    const std::size_t fs9Start = fixture.find("[Software");
    const std::size_t fs9End = fixture.find("\n\n", fs9Start) + 2;
    const std::string header = fixture.substr(0, fs9Start);
    const std::string fs9 = fixture.substr(fs9Start, fs9End - fs9Start);
    const std::string rest = fixture.substr(fs9End);
    TempDir tmp;
    // The sizes move the FS9 section from the start of the file to around the 256 KB mark and then
    // far behind it. A third of each size goes after the section, for instance 204800 bytes for
    // the largest.
    for (std::size_t before : {std::size_t(0), std::size_t(256 * 1024 - 40), std::size_t(600 * 1024)}) {
        const std::string text = header + Filler(before) + fs9 + Filler(before / 3) + rest;
        fs::path file = tmp.Write("system.reg", text);
        const Registry all(file);
        // The last two names are only parents of other keys. The filler's sections lie below
        // Classes, which is why at least one is written even for size 0.
        const Registry named(file, Hive::LocalMachine, {kFs9Key, kFsxKey, "software\\microsoft", "SOFTWARE\\Classes"});
        for (const char *key : {kFs9Key, kFsxKey, "software\\microsoft", "SOFTWARE\\Classes"}) {
            EXPECT_EQ(named.KeyExists(key), all.KeyExists(key)) << key << " after " << before;
            // Equal answers alone would also pass if both registries found nothing.
            EXPECT_TRUE(named.KeyExists(key)) << key;
            for (const char *value : {"exe path", "SetupPath", "ThreadingModel"})
                EXPECT_EQ(named.ReadString(key, value), all.ReadString(key, value)) << key << value << before;
        }
        EXPECT_EQ(named.ReadString(kFs9Key, "EXE PATH"),
                  "C:\\Program Files (x86)\\Microsoft Games\\Flight Simulator 9");
    }
}

// Only the named keys' sections are parsed: damage elsewhere hides nothing, as Wine itself passes
// over a line it cannot read. Damage in a named key's section, or to the file as a whole, does.
TEST(Registry, NamedKeysAreHiddenOnlyByDamageToWhatIsRead)
{
    const std::string text = FixtureText();
    const std::string fsxLine = "\"SetupPath\"=";
    // The flag says whether both simulator keys are still found. Bad lines in a section of their
    // own do no harm, but one put before "SetupPath" lies in the named FSX section and hides the
    // FS9 key as well. Removing the last line break makes the file count as cut short, and another
    // header rejects it as a whole.
    const std::pair<std::string, bool> cases[] = {
        {text + "[Software\\\\X]\n\"a\"=\"b\n", true},
        {text + "[Software\\\\X]\n\"a\"=qword:1\n", true},
        {std::string(text).insert(text.find("[Software\\\\Test"), "[Software\\\\X] 1\n\"a\"=hex:0g\n\n"), true},
        {std::string(text).insert(text.find(fsxLine), "\"a\"=hex:0g\n"), false},
        {std::string(text).insert(text.find(fsxLine), "\"a\"=\"b\n"), false},
        {std::string(text).insert(text.find(fsxLine), std::string("\"a\"=\"\0\"\n", 7)), false},
        {text.substr(0, text.size() - 1), false},
        {"REGEDIT4\n" + text.substr(text.find('\n') + 1), false},
    };
    for (const auto &[bytes, readable] : cases) {
        const Registry reg = Registry::FromText(bytes, Hive::LocalMachine, {kFs9Key, kFsxKey});
        EXPECT_EQ(reg.KeyExists(kFs9Key), readable) << bytes;
        EXPECT_EQ(reg.ReadString(kFsxKey, "SetupPath").has_value(), readable) << bytes;
    }
}

// A key that was not named throws instead of answering false, because false would claim the file
// lacks it. That holds for a parent of a named key too. Names are matched without regard to case.
TEST(Registry, NamedKeysAloneCanBeAskedFor)
{
    const Registry reg = Registry::FromText(FixtureText(), Hive::LocalMachine, {kFs9Key});
    EXPECT_TRUE(reg.KeyExists("Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0"));
    EXPECT_THROW(reg.KeyExists(kFsxKey), std::logic_error);
    EXPECT_THROW(reg.ReadString("software\\microsoft", "x"), std::logic_error);
}

// A key that only holds other keys exists, however the file writes the names below it, and a key
// written with escapes of its own is found by what they stand for.
TEST(Registry, NamedKeysBelowAndEscapedNames)
{
    // \x0073 is "s", so the third section is Software\Escaped. \x5c is a backslash and ends before
    // the "S", which is no hex digit, so the fourth section is Sub below Software\Below. "Parent
    // Two" begins like "Parent" but is not below it, and the last key line starts with blanks.
    const std::string text = "WINE REGISTRY Version 2\n#arch=win32\n\n"
                             "[Software\\\\Parent\\\\Child] 1\n\"v\"=\"child\"\n\n"
                             "[Software\\\\Parent Two] 1\n\"v\"=\"two\"\n\n"
                             "[Software\\\\E\\x0073caped] 1\n\"v\"=\"escaped\"\n\n"
                             "[Software\\\\Below\\x5cSub] 1\n\"v\"=\"sub\"\n\n"
                             "  [SOFTWARE\\\\BLANKS] 1\n\"v\"=\"blanks\"\n";
    // "parent two\x" would lie below a section that exists but is not in the text itself, so it
    // must stay absent.
    const std::vector<std::string> keys = {"software\\parent", "software\\escaped", "software\\below",
                                           "software\\parent two\\x", "software\\blanks"};
    const Registry reg = Registry::FromText(text, Hive::LocalMachine, keys);
    const Registry all = Registry::FromText(text);
    for (const std::string &key : keys) {
        EXPECT_EQ(reg.KeyExists(key), all.KeyExists(key)) << key;
        EXPECT_EQ(reg.ReadString(key, "v"), all.ReadString(key, "v")) << key;
    }
    // Fixed expectations for the same keys, since the comparison above would not notice both ways
    // of reading being wrong alike. A parent without a section of its own exists but holds no
    // values.
    EXPECT_TRUE(reg.KeyExists("software\\parent"));
    EXPECT_EQ(reg.ReadString("software\\parent", "v"), std::nullopt);
    EXPECT_EQ(reg.ReadString("software\\escaped", "v"), "escaped");
    EXPECT_TRUE(reg.KeyExists("software\\below"));
    EXPECT_FALSE(reg.KeyExists("software\\parent two\\x"));
    EXPECT_EQ(reg.ReadString("software\\blanks", "v"), "blanks");
}

// HKCU is never redirected, though user.reg of a 64-bit prefix says win64 too.
TEST(Registry, CurrentUserIsNotRedirected)
{
    TempDir tmp;
    fs::path file = tmp / "user.reg";
    fs::copy_file(FixturePath("user.reg"), file);
    const Registry user(file, Hive::CurrentUser, {kSteamKey, "software\\wine\\drives"});
    EXPECT_EQ(user.ReadString(kSteamKey, "AppPath"), "Z:\\home\\pilot\\Games\\SteamLibrary\\steamapps\\common\\FSX\\");
    EXPECT_TRUE(user.KeyExists("software\\wine\\drives"));
    // The same file opened as LocalMachine is redirected and no longer shows the key: the hive
    // passed in decides, not the name of the file.
    const Registry machine(file, Hive::LocalMachine, {kSteamKey});
    EXPECT_FALSE(machine.KeyExists(kSteamKey));
}

// Several prefixes as one: a key exists when any has it, a value comes from the first whose key
// holds it, even past a stale key without the value; each file is read only when it is needed.
TEST(RegistryView, FirstPrefixHoldingTheValueAnswers)
{
    TempDir tmp;
    // This prefix has the FS9 key with a "Version" but no "exe path", so the search for the path
    // has to go on to the next prefix.
    tmp.Write("stale/system.reg",
              test::SystemRegText(std::nullopt, std::nullopt) +
                  "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\9.0] 1\n"
                  "\"Version\"=\"9.1\"\n");
    tmp.Write("bottle/system.reg", test::SystemRegText("C:\\FS9", std::nullopt));
    tmp.Write("proton/system.reg", test::SystemRegText("D:\\FS9", "D:\\FSX"));
    tmp.Write("proton/user.reg", test::UserRegText("Z:\\FSX", std::nullopt));
    // The first list gives the order of precedence; "missing" has no files and is passed over. The
    // second holds the keys to read per hive, LocalMachine first, then CurrentUser.
    const RegistryView view({tmp / "missing", tmp / "stale", tmp / "bottle", tmp / "proton"},
                            {{kFs9Key, kFsxKey}, {kSteamKey}});

    EXPECT_TRUE(view.KeyExists(Hive::LocalMachine, kFs9Key));
    std::optional<RegistryString> fs9 = view.ReadString(Hive::LocalMachine, kFs9Key, "exe path");
    ASSERT_TRUE(fs9);
    EXPECT_EQ(fs9->text, "C:\\FS9");
    // The index counts every prefix in the list, also those that gave nothing: missing is 0, stale
    // 1, bottle 2 and proton 3.
    EXPECT_EQ(fs9->prefix, 2u);
    std::optional<RegistryString> fsx = view.ReadString(Hive::LocalMachine, kFsxKey, "SetupPath");
    ASSERT_TRUE(fsx);
    EXPECT_EQ(fsx->text, "D:\\FSX");
    EXPECT_EQ(fsx->prefix, 3u);
    std::optional<RegistryString> steam = view.ReadString(Hive::CurrentUser, kSteamKey, "AppPath");
    ASSERT_TRUE(steam);
    EXPECT_EQ(steam->text, "Z:\\FSX");
    EXPECT_EQ(steam->prefix, 3u);
    EXPECT_TRUE(view.KeyExists(Hive::CurrentUser, kSteamKey));
    // "SetupPath" is present under the FSX key only; a value is not borrowed from another key.
    EXPECT_EQ(view.ReadString(Hive::LocalMachine, kFs9Key, "SetupPath"), std::nullopt);

    const RegistryView none({}, {{kFs9Key}, {}});
    EXPECT_FALSE(none.KeyExists(Hive::LocalMachine, kFs9Key));
    EXPECT_EQ(none.ReadString(Hive::LocalMachine, kFs9Key, "exe path"), std::nullopt);
}

} // namespace

namespace {

// A file the user's disk may hold in a prefix's place of system.reg, and whether the simulator
// keys are read from it.
struct HostileRegistry {
    const char *name;
    // Creates the file at the given path. It is a function and not a text because some cases need
    // a link, a fifo or a sparse file.
    std::function<void(const fs::path &)> make;
    bool readable; // the keys of the fixture are found
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Failures then show the case name instead of raw bytes.
void PrintTo(const HostileRegistry &c, std::ostream *os) { *os << c.name; }

// The fixture without its header line, for cases that put their own header and filler in front.
std::string FixtureBody() { return FixtureText().substr(FixtureText().find('\n') + 1); }

// Returns void because the fatal ASSERT macros need it. A failure leaves only this helper; the
// calling test carries on.
void WriteText(const fs::path &file, const std::string &text)
{
    std::FILE *out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
}

// A value of many continuation lines, as Wine writes a long REG_EXPAND_SZ stored as bytes.
std::string LongHexValue(std::size_t units, std::string &expected)
{
    std::string line = "\"Long\"=hex(2):";
    std::string text;
    // Each unit is a letter as two little-endian bytes, so "a" is written as 61,00. The letters
    // are appended to expected, which the caller has to pass in empty.
    for (std::size_t i = 0; i < units; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        expected += c;
        char pair[8];
        std::snprintf(pair, sizeof pair, "%02x,00,", static_cast<unsigned char>(c));
        line += pair;
        // The first line starts with 14 characters and breaks after 11 units, at 80; later lines
        // break after 13, at 78. The two blanks of indentation go to text and are not counted.
        if (line.size() > 76) {
            text += line + "\\\n  ";
            line.clear();
        }
    }
    // The closing 00,00 is the terminator; it also completes the list after the last comma.
    return text + line + "00,00\n";
}

class HostileRegistries : public ::testing::TestWithParam<HostileRegistry> {};

// Whatever the lines hold, reading costs one pass over the file (the quadratic cases of old took
// minutes, the unbounded ones all memory); a file that is damage as a whole gives no keys.
TEST_P(HostileRegistries, ReadInOnePassOrPassedOverAsDamaged)
{
    const HostileRegistry &c = GetParam();
    TempDir tmp;
    const fs::path file = tmp / "system.reg";
    c.make(file);
    const Registry reg(file, Hive::LocalMachine, {kFs9Key, kFsxKey});
    // Damage must show up as plain absence: an exception from either lookup would fail the case as
    // well.
    EXPECT_EQ(reg.KeyExists(kFs9Key), c.readable);
    EXPECT_EQ(reg.ReadString(kFsxKey, "SetupPath").has_value(), c.readable);
    if (c.readable) {
        EXPECT_EQ(reg.ReadString(kFs9Key, "exe path"), "C:\\Program Files (x86)\\Microsoft Games\\Flight Simulator 9");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRegistries,
    ::testing::Values(
        // Key lines whose names never close: each is judged on its own line alone.
        HostileRegistry{"unclosed-key-lines",
                        [](const fs::path &f) {
                            // 153600 lines of three bytes, placed before the first section, so all
                            // of them have to be passed before a wanted key is reached.
                            std::string junk;
                            for (int i = 0; i < 150 * 1024; ++i)
                                junk += "[\\\n";
                            std::string text = FixtureText();
                            WriteText(f, text.insert(text.find("[Software"), junk));
                        },
                        true},
        HostileRegistry{"unclosed-key-lines-with-bytes-to-decode",
                        [](const fs::path &f) {
                            // Here \x is followed by a non-ASCII byte instead of a hex digit, and
                            // the lines come after the wanted sections.
                            std::string junk;
                            for (int i = 0; i < 150 * 1024; ++i)
                                junk += "[\\x\xe9\n";
                            WriteText(f, FixtureText() + junk);
                        },
                        true},
        HostileRegistry{"a-300-KB-line-between-the-keys",
                        [](const fs::path &f) {
                            // The long line belongs to a key that was not named, and the sections
                            // around it must still be found. At 300 KB it is within the accepted
                            // line length.
                            std::string body = FixtureBody();
                            body.insert(body.find("[Software\\\\Test"),
                                        "[Software\\\\Other]\n\"big\"=\"" + std::string(300 * 1024, 'x') + "\"\n\n");
                            WriteText(f, "WINE REGISTRY Version 2\n" + body);
                        },
                        true},
        HostileRegistry{"millions-of-empty-lines",
                        [](const fs::path &f) {
                            WriteText(f, "WINE REGISTRY Version 2\n" + std::string(8 << 20, '\n') + FixtureBody());
                        },
                        true},
        HostileRegistry{"a-long-value-over-many-pieces",
                        [](const fs::path &f) {
                            // The value stands before "SetupPath" in the same section, so the
                            // reader has to get through all its continuation lines first. Its
                            // content is checked in the last test, not here.
                            std::string expected;
                            const std::string value = LongHexValue(200 * 1024, expected);
                            std::string text = FixtureText();
                            const std::size_t at = text.find("\"SetupPath\"");
                            WriteText(f, text.insert(at, value));
                        },
                        true},
        HostileRegistry{"header-and-no-line-break",
                        [](const fs::path &f) {
                            // The second line never ends: the sparse 100 GiB behind it read as
                            // zero bytes. The width of uintmax_t is needed because 100 << 30 does
                            // not fit a 32-bit int.
                            WriteText(f, "WINE REGISTRY Version 2\n#arch=win64");
                            fs::resize_file(f, std::uintmax_t{100} << 30); // sparse
                        },
                        false},
        HostileRegistry{"a-line-over-the-bound",
                        [](const fs::path &f) {
                            // One line of 3 MiB rejects the whole file, although it stands in a
                            // section nobody asked for and after the wanted keys.
                            WriteText(f, FixtureText() + "[Software\\\\X]\n\"a\"=\"" + std::string(3 << 20, 'x') +
                                             "\"\n");
                        },
                        false},
        HostileRegistry{"kernel-file", [](const fs::path &f) { fs::create_symlink("/proc/self/pagemap", f); },
                        false},
        HostileRegistry{"fifo", [](const fs::path &f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
        HostileRegistry{"link-to-dev-zero", [](const fs::path &f) { fs::create_symlink("/dev/zero", f); },
                        false}));

TEST(Registry, ALongValueOverManyPiecesReadsWhole)
{
    TempDir tmp;
    std::string expected;
    std::string text = FixtureText();
    text.insert(text.find("\"SetupPath\""), LongHexValue(200 * 1024, expected));
    const fs::path file = tmp.Write("system.reg", text);
    // Covers the whole file, the named key alone and text in memory. The value is stored as "Long"
    // and asked for as "long".
    for (const Registry &reg : {Registry(file), Registry(file, Hive::LocalMachine, {kFsxKey}), Registry::FromText(text)})
        EXPECT_EQ(reg.ReadString(kFsxKey, "long"), expected);
}

} // namespace
