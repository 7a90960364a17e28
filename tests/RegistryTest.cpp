#include "platform/Registry.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::FixturePath;
using skinwell::test::ReadFile;
using skinwell::test::TempDir;

namespace {

const char *const kFs9Key = "software\\microsoft\\microsoft games\\flight simulator\\9.0";
const char *const kFsxKey = "software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0";
const char *const kTestKey = "SOFTWARE\\test\\sub key [x]";

std::string FixtureText() { return ReadFile(FixturePath("system.reg")); }

std::string Win32Text()
{
    std::string text = FixtureText();
    std::size_t arch = text.find("#arch=win64");
    EXPECT_NE(arch, std::string::npos);
    return text.replace(arch, 11, "#arch=win32");
}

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
    EXPECT_TRUE(reg.KeyExists("software\\wow6432node\\microsoft\\microsoft games"));
    // Keys of the 64-bit side are not in this view.
    EXPECT_FALSE(reg.KeyExists(kTestKey));
    EXPECT_FALSE(reg.KeyExists("software\\microsoft\\microsoft games\\flight simulator\\9"));
    EXPECT_FALSE(reg.ValueExists(kFs9Key, "exe"));
    EXPECT_EQ(reg.ReadString(kFs9Key, "SetupPath"), std::nullopt);
    EXPECT_EQ(reg.ReadString("software\\none", "exe path"), std::nullopt);
}

TEST(Registry, A32BitPrefixReadsSoftwareItself)
{
    Registry reg = Registry::FromText(Win32Text());
    EXPECT_TRUE(reg.KeyExists(kTestKey));
    EXPECT_FALSE(reg.KeyExists(kFs9Key));
    EXPECT_TRUE(reg.KeyExists("Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0"));
}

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
        if (size == 0 || text[size - 1] != '\n')
            expectEmpty(Registry::FromText(text.substr(0, size)), "cut at " + std::to_string(size));
    }
    // Cut after a line that announces a continuation.
    expectEmpty(Registry::FromText(text.substr(0, text.rfind("  00,00"))), "cut after a continued line");

    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 131 + 7) % 256);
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
    fs::path file = tmp.Write("cut.reg", text.substr(0, text.size() / 2 + 3));
    expectEmpty(Registry(file), "cut file");
}

TEST(Registry, DefaultFileIsInThePrefix)
{
    TempDir tmp;
    test::WinePrefix prefix(tmp / "pfx");
    EXPECT_EQ(Registry::DefaultFile(), prefix.SystemReg());
    prefix.WriteSystemReg(test::SystemRegText("C:\\FS9", std::nullopt));
    EXPECT_EQ(Registry(Registry::DefaultFile()).ReadString(kFs9Key, "exe path"), "C:\\FS9");
}

} // namespace
