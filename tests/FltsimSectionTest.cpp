// Numbering a descriptor and inserting it in front of [General].
#include "aircraftcfg/FltsimSection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

namespace skinwell {
namespace {

using test::Crlf;

// The header's "xx" is a placeholder. InsertFltsimSection keeps the descriptor's first eight
// characters, "[fltsim.", puts the number in place of the next two, and copies the rest from "]"
// on unchanged.
const std::string kDescriptor = Crlf({"[fltsim.xx]", "title=Example C", "texture=C", "ui_variation=Example C scheme",
                                      "productfolder=Example-Jet", "description=Example C livery"});

// The number and the insert point come from the config alone, the text after the number from the
// descriptor alone. Two headers, 0 and 1, give number 2. "[General]" stands at offset 84, so the
// block goes in at 82, between the line end of "texture=B" and the empty line below it.
TEST(InsertFltsimSection, WorkedExample)
{
    // Each section is 42 characters with its empty line, and the two lines from "[General]" on are
    // 29, which makes 113.
    const std::string config = Crlf({"[fltsim.0]", "title=Example A", "texture=A", "", "[fltsim.1]",
                                     "title=Example B", "texture=B", "", "[General]", "atc_type=EXAMPLE"});
    // Pins the input, since the size checked at the end builds on it; a mismatch stops the test
    // here.
    ASSERT_EQ(config.size(), 113u);

    const InsertedSection result = InsertFltsimSection(config, kDescriptor);

    // One character shorter than the descriptor, 128 instead of 129, because "2" replaces "xx".
    const std::string numbered = Crlf({"[fltsim.2]", "title=Example C", "texture=C", "ui_variation=Example C scheme",
                                       "productfolder=Example-Jet", "description=Example C livery"});
    EXPECT_EQ(result.numberedDescriptor, numbered);
    // Two line ends go in front of the block. With the one that already closed "texture=B" they
    // leave two empty lines above the new section. The empty line that stood above "[General]"
    // moves below the block and still separates the two.
    EXPECT_EQ(result.configText,
              Crlf({"[fltsim.0]", "title=Example A", "texture=A", "", "[fltsim.1]", "title=Example B", "texture=B",
                    "", "", "[fltsim.2]", "title=Example C", "texture=C", "ui_variation=Example C scheme",
                    "productfolder=Example-Jet", "description=Example C livery", "", "[General]",
                    "atc_type=EXAMPLE"}));
    // 113 for the config, 4 for the two added line ends and 128 for the numbered descriptor.
    // Nothing of the old text is dropped.
    EXPECT_EQ(result.configText.size(), 245u);
}

// One row for InsertCases: config and descriptor go in, numbered and text are the exact results
// expected.
struct InsertCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // within its instantiation.
    const char *name;
    std::string config;
    std::string descriptor;
    // The descriptor with its number filled in, without the two line ends that precede it in the
    // text.
    std::string numbered;
    std::string text;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// InsertCase. Failures and test listings then show the case's name instead of a dump of the
// struct.
void PrintTo(const InsertCase &c, std::ostream *os) { *os << c.name; }

class InsertCases : public testing::TestWithParam<InsertCase> {};

// Both results are compared byte for byte, so a change in line ends or empty lines fails as surely
// as a wrong number.
TEST_P(InsertCases, GivesTextAndNumberedDescriptor)
{
    const InsertCase &c = GetParam();
    const InsertedSection result = InsertFltsimSection(c.config, c.descriptor);
    EXPECT_EQ(result.numberedDescriptor, c.numbered);
    EXPECT_EQ(result.configText, c.text);
}

// Sections numbered 0 to count-1, each closed by an empty line. A count of 3 makes the next number
// 3, and 10 is the smallest that makes it two digits long. A count of 0 gives an empty text.
std::string Sections(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += Crlf({"[fltsim." + std::to_string(i) + "]", "texture=" + std::to_string(i), ""});
    return text;
}

// The shortest descriptor with a key line, so that the expected texts show mainly where the block
// lands.
const std::string kD = Crlf({"[fltsim.xx]", "texture=N"});

// The insert point is two characters before "[General]", but never before the start; without such
// a header it is the start as well. Descriptors too short to hold "xx" lose what stands after the
// eighth character, if anything, and get the number at the end: "[fltsim.x" becomes "[fltsim.3"
// and "abc" becomes "abc3".
INSTANTIATE_TEST_SUITE_P(
    Edges, InsertCases,
    testing::Values(
        InsertCase{"NoGeneral", Crlf({"[fltsim.0]", "texture=A"}), kD, Crlf({"[fltsim.1]", "texture=N"}),
                   "\r\n\r\n" + Crlf({"[fltsim.1]", "texture=N", "[fltsim.0]", "texture=A"})},
        InsertCase{"GeneralInOtherCaseIsNone", Crlf({"[general]", "x=1"}), kD, Crlf({"[fltsim.0]", "texture=N"}),
                   "\r\n\r\n" + Crlf({"[fltsim.0]", "texture=N", "[general]", "x=1"})},
        InsertCase{"GeneralOnFirstLine", Crlf({"[General]", "x=1", "[fltsim.0]", "texture=A"}), kD,
                   Crlf({"[fltsim.1]", "texture=N"}),
                   "\r\n\r\n" + Crlf({"[fltsim.1]", "texture=N", "[General]", "x=1", "[fltsim.0]", "texture=A"})},
        // "[General]" at the third character: its position less two is 1, the start.
        InsertCase{"GeneralAtThirdCharacter", Crlf({"", "[General]"}), kD, Crlf({"[fltsim.0]", "texture=N"}),
                   "\r\n\r\n" + Crlf({"[fltsim.0]", "texture=N", "", "[General]"})},
        // At the fourth character the block goes after the first one.
        InsertCase{"GeneralAtFourthCharacter", Crlf({"x", "[General]"}), kD, Crlf({"[fltsim.0]", "texture=N"}),
                   "x\r\n\r\n" + Crlf({"[fltsim.0]", "texture=N", "", "[General]"})},
        InsertCase{"GeneralRightAfterASection", Crlf({"[fltsim.0]", "texture=B", "[General]"}), kD,
                   Crlf({"[fltsim.1]", "texture=N"}),
                   Crlf({"[fltsim.0]", "texture=B", "", "[fltsim.1]", "texture=N", "", "[General]"})},
        InsertCase{"EmptyConfig", "", kD, Crlf({"[fltsim.0]", "texture=N"}), "\r\n\r\n" + Crlf({"[fltsim.0]", "texture=N"})},
        InsertCase{"TenSections", Sections(10) + Crlf({"[General]"}), kD, Crlf({"[fltsim.10]", "texture=N"}),
                   Sections(10) + "\r\n" + Crlf({"[fltsim.10]", "texture=N", "", "[General]"})},
        InsertCase{"CommentCounts", Crlf({"// copy a [fltsim. section to add one", "[fltsim.0]", "", "[General]"}),
                   kD, Crlf({"[fltsim.2]", "texture=N"}),
                   Crlf({"// copy a [fltsim. section to add one", "[fltsim.0]", "", "", "[fltsim.2]", "texture=N", "",
                         "[General]"})},
        InsertCase{"OtherCaseHeadersCount", Crlf({"[FLTSIM.0]", "[Fltsim.1]", "[General]"}), kD,
                   Crlf({"[fltsim.2]", "texture=N"}),
                   Crlf({"[FLTSIM.0]", "[Fltsim.1]", "", "[fltsim.2]", "texture=N", "", "[General]"})},
        InsertCase{"NineCharacterDescriptor", Sections(3), "[fltsim.x", "[fltsim.3", "\r\n\r\n[fltsim.3" + Sections(3)},
        InsertCase{"EightCharacterDescriptor", Sections(3), "[fltsim.", "[fltsim.3", "\r\n\r\n[fltsim.3" + Sections(3)},
        InsertCase{"ShortDescriptor", Sections(3), "abc", "abc3", "\r\n\r\nabc3" + Sections(3)},
        InsertCase{"EmptyDescriptor", Sections(3), "", "3", "\r\n\r\n3" + Sections(3)}),
    [](const testing::TestParamInfo<InsertCase> &info) { return std::string(info.param.name); });

// aircraft.cfg as the simulators read it: section names in any letter case, and numbers that the
// file already holds never given again.
INSTANTIATE_TEST_SUITE_P(
    ProfileSpellings, InsertCases,
    testing::Values(
        // The first header as some makers write it: counted, so the new one does not repeat 1.
        InsertCase{"FirstHeaderCapitalised", Crlf({"[Fltsim.0]", "texture=A", "", "[fltsim.1]", "texture=B", "", "[General]"}),
                   kD, Crlf({"[fltsim.2]", "texture=N"}),
                   Crlf({"[Fltsim.0]", "texture=A", "", "[fltsim.1]", "texture=B", "", "", "[fltsim.2]", "texture=N", "",
                         "[General]"})},
        InsertCase{"GeneralInCapitals", Crlf({"[fltsim.0]", "texture=A", "", "[GENERAL]", "x=1"}), kD,
                   Crlf({"[fltsim.1]", "texture=N"}),
                   Crlf({"[fltsim.0]", "texture=A", "", "", "[fltsim.1]", "texture=N", "", "[GENERAL]", "x=1"})},
        // The first of any case is the one: "[general]" above "[General]".
        InsertCase{"FirstGeneralOfAnyCase", Crlf({"x", "[general]", "[General]"}), kD, Crlf({"[fltsim.0]", "texture=N"}),
                   "x\r\n\r\n" + Crlf({"[fltsim.0]", "texture=N", "", "[general]", "[General]"})},
        // A gap: 0, 1, 3 gives 4, not the count 3, which is there already.
        InsertCase{"GapInTheNumbers", Crlf({"[fltsim.0]", "[fltsim.1]", "[fltsim.3]", "[General]"}), kD,
                   Crlf({"[fltsim.4]", "texture=N"}),
                   Crlf({"[fltsim.0]", "[fltsim.1]", "[fltsim.3]", "", "[fltsim.4]", "texture=N", "", "[General]"})},
        // A number twice: 0, 0, 1 gives the count 3, above every number.
        InsertCase{"NumberTwice", Crlf({"[fltsim.0]", "[fltsim.0]", "[fltsim.1]", "[General]"}), kD,
                   Crlf({"[fltsim.3]", "texture=N"}),
                   Crlf({"[fltsim.0]", "[fltsim.0]", "[fltsim.1]", "", "[fltsim.3]", "texture=N", "", "[General]"})},
        InsertCase{"LeadingZeros", Crlf({"[fltsim.007]", "[General]"}), kD, Crlf({"[fltsim.8]", "texture=N"}),
                   Crlf({"[fltsim.007]", "", "[fltsim.8]", "texture=N", "", "[General]"})},
        // Numbers of any length: one more than the highest, however long.
        InsertCase{"NumberLongerThanAnyInteger", Crlf({"[FLTSIM.99999999999999999999]", "[General]"}), kD,
                   Crlf({"[fltsim.100000000000000000000]", "texture=N"}),
                   Crlf({"[FLTSIM.99999999999999999999]", "", "[fltsim.100000000000000000000]", "texture=N", "",
                         "[General]"})},
        // Only digits closed by "]" are a number; every occurrence still counts.
        InsertCase{"NotANumber", Crlf({"[fltsim.9 ]", "[fltsim.x7]", "[fltsim.8", "[fltsim.]", "[General]"}), kD,
                   Crlf({"[fltsim.4]", "texture=N"}),
                   Crlf({"[fltsim.9 ]", "[fltsim.x7]", "[fltsim.8", "[fltsim.]", "", "[fltsim.4]", "texture=N", "",
                         "[General]"})},
        InsertCase{"NumberInAComment", Crlf({"; was [fltsim.12] once", "[fltsim.0]", "[General]"}), kD,
                   Crlf({"[fltsim.13]", "texture=N"}),
                   Crlf({"; was [fltsim.12] once", "[fltsim.0]", "", "[fltsim.13]", "texture=N", "", "[General]"})}),
    [](const testing::TestParamInfo<InsertCase> &info) { return std::string(info.param.name); });

// The result is the larger of two values: the count of "[fltsim." in any letter case, and one more
// than the highest number closed by "]". For 0, 1, 3 these are 3 and 4, so 4; for 0, 0, 1 they are
// 3 and 2, so 3. An unclosed "[fltsim.5" adds to the count only and gives 1.
TEST(NextFltsimNumber, NeverANumberTheTextHolds)
{
    struct {
        std::string text;
        // Text rather than an integer, because a number in the file may be longer than any integer
        // type holds.
        std::string number;
    } cases[] = {
        {"", "0"},
        {"[fltsim.0]", "1"},
        {"[fltsim.1]", "2"},
        {"[Fltsim.0][fltsim.1][FLTSIM.2]", "3"},
        {"[fltsim.0][fltsim.1][fltsim.3]", "4"},
        {"[fltsim.0][fltsim.0][fltsim.1]", "3"},
        {"[fltsim.9][fltsim.10]", "11"},
        {"[fltsim.000]", "1"},
        {"[fltsim.19]", "20"},
        {"[fltsim.", "1"},
        {"[fltsim.5", "1"},
        {"fltsim.5]", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextFltsimNumber(c.text), c.number) << c.text;
}

// Feeds each result back in as the next config. Every block lands right in front of "[General]",
// hence below the earlier ones, so text order and number order stay the same.
TEST(InsertFltsimSection, RepeatedInstallsKeepNumbersConsecutiveInTextOrder)
{
    std::string config = Crlf({"[fltsim.0]", "texture=A", "", "[General]", "atc_type=EXAMPLE"});
    for (int round = 0; round < 12; ++round)
        config = InsertFltsimSection(config, kDescriptor).configText;

    // The section from the start and twelve installs, numbered 0 to 12.
    EXPECT_EQ(CountFltsimSections(config), 13u);
    // A named object because the iterator keeps a pointer to it; a temporary would be gone before
    // the loop reads it.
    const std::regex header(R"(\[fltsim\.(\d+)\])");
    int expected = 0;
    for (auto it = std::sregex_iterator(config.begin(), config.end(), header); it != std::sregex_iterator(); ++it)
        EXPECT_EQ(std::stoi((*it)[1]), expected++);
    // find gives the first match, so this places the first installed section above "[General]";
    // the next check covers the last one, which must be followed by exactly one empty line and the
    // untouched "[General]" section.
    EXPECT_LT(config.find("description=Example C livery"), config.find("[General]"));
    EXPECT_NE(config.find(Crlf({"description=Example C livery", "", "[General]", "atc_type=EXAMPLE"})),
              std::string::npos);
}

} // namespace
} // namespace skinwell
