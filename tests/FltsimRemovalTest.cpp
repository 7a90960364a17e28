// Taking a livery's section out of an aircraft.cfg text and renumbering the rest.
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "support/FltsimBefore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace skinwell {
namespace {

using test::Crlf;

std::string Section(const std::string &header, const std::string &name)
{
    return Crlf({header, "title=Demo " + name, "sim=demo", "texture=" + name, "ui_variation=" + name,
                 "description=" + name + " livery", ""});
}

const std::string kGeneral = Crlf({"[General]", "atc_type=DEMO"});
const std::string kAlpha = Section("[fltsim.0]", "Alpha");
const std::string kBravo = Section("[fltsim.1]", "Bravo");
const std::string kCharlie = Section("[fltsim.2]", "Charlie");
const std::string kDemo = kAlpha + kBravo + kCharlie + kGeneral;

std::string RemoveAndRenumber(const std::string &text, int k, std::string *texture = nullptr)
{
    const std::optional<RemovedSection> removed = RemoveFltsimSection(text, k);
    if (!removed)
        return "<not found>";
    if (texture)
        *texture = removed->textureValue;
    return RenumberFltsimSections(removed->configText);
}

TEST(FltsimRemoval, WorkedExample)
{
    EXPECT_EQ(ListUiVariations(kDemo), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));

    // Bravo's section is characters 104 to 206.
    ASSERT_EQ(kDemo.find("[fltsim.1]"), 103u);
    const std::optional<RemovedSection> bravo = RemoveFltsimSection(kDemo, 1);
    ASSERT_TRUE(bravo);
    EXPECT_EQ(bravo->configText, kDemo.substr(0, 103) + kDemo.substr(206));

    struct {
        int k;
        std::string texture;
        std::string text;
    } cases[] = {
        {0, "Alpha", Section("[fltsim.0]", "Bravo") + Section("[fltsim.1]", "Charlie") + kGeneral},
        {1, "Bravo", kAlpha + Section("[fltsim.1]", "Charlie") + kGeneral},
        {2, "Charlie", kAlpha + kBravo + kGeneral},
    };
    for (const auto &c : cases) {
        std::string texture;
        EXPECT_EQ(RemoveAndRenumber(kDemo, c.k, &texture), c.text) << c.k;
        EXPECT_EQ(texture, c.texture) << c.k;
    }
}

TEST(FltsimRemoval, InstallThenRemoveLeavesOneMoreEmptyLine)
{
    const std::string descriptor = Crlf({"[fltsim.xx]", "title=Demo Delta", "texture=Delta", "ui_variation=Delta",
                                         "productfolder=Demo", "description=Delta livery"});
    const std::string installed = InsertFltsimSection(kDemo, descriptor).configText;
    ASSERT_EQ(ListUiVariations(installed).back(), "Delta");

    std::string texture;
    EXPECT_EQ(RemoveAndRenumber(installed, 3, &texture), kAlpha + kBravo + kCharlie + "\r\n" + kGeneral);
    EXPECT_EQ(texture, "Delta");
}

// Sections L0 to L(count-1) without L(skip), numbered by their place, or by their old
// numbers (with the gap) when oldNumbers is set.
std::string Numbered(int count, int skip = -1, bool oldNumbers = false)
{
    std::string text;
    for (int i = 0, n = 0; i < count; ++i)
        if (i != skip)
            text += Section("[fltsim." + std::to_string(oldNumbers ? i : n++) + "]", "L" + std::to_string(i));
    return text;
}

TEST(FltsimRemoval, CutsTheChosenSectionWhereverItStands)
{
    struct {
        const char *name;
        std::string text;
        int k;
        std::string result;
        std::string texture;
    } cases[] = {
        {"TwelveRemovingThree", Numbered(12) + kGeneral, 3, Numbered(12, 3) + kGeneral, "L3"},
        // Out of order: the chosen livery goes, and the headers follow the text order after.
        {"OutOfOrder", Section("[fltsim.1]", "A") + Section("[fltsim.0]", "B") + Section("[fltsim.2]", "C") + kGeneral,
         0, Section("[fltsim.0]", "B") + Section("[fltsim.1]", "C") + kGeneral, "A"},
        {"OnlySection", "; top\r\n" + Section("[fltsim.0]", "A") + kGeneral, 0, "; top\r\n" + kGeneral, "A"},
        // Equal names: the position decides.
        {"SameNameTwice",
         Section("[fltsim.0]", "A") + Crlf({"[fltsim.1]", "texture=A2", "ui_variation=A", "description=A2", ""}) +
             kGeneral,
         1, Section("[fltsim.0]", "A") + kGeneral, "A2"},
        {"DescriptionIsLastLine", kAlpha + Crlf({"[fltsim.1]", "texture=B", "ui_variation=B", "description=B"}), 1,
         kAlpha, "B"},
        {"DescriptionThenEmptyLineThenEnd", kAlpha + Section("[fltsim.1]", "B"), 1, kAlpha, "B"},
        {"NoLineEndAtTheEnd", kAlpha + "[fltsim.1]\r\ntexture=B\r\nui_variation=B\r\ndescription=B", 1, kAlpha, "B"},
        // A line right after the description line is not a separator: only the section goes.
        {"NoSeparator", Crlf({"[fltsim.0]", "texture=A", "ui_variation=A", "description=A", "; kept"}) + kGeneral, 0,
         Crlf({"; kept"}) + kGeneral, "A"},
        {"TwoEmptyLinesAfter", Crlf({"[fltsim.0]", "texture=A", "ui_variation=A", "description=A", "", ""}) + kGeneral,
         0, "\r\n" + kGeneral, "A"},
        // Blanks around the value are no part of it, as the simulators read it.
        {"BlankAfterTextureKey", Crlf({"[fltsim.0]", "texture= A b ", "ui_variation=A", "description=A", ""}), 0, "",
         "A b"},
        // Keys after "description=", in any order, belong to the section up to the next header.
        {"KeysAfterDescription",
         Crlf({"[fltsim.0]", "texture=A", "ui_variation=A", "description=A", "atc_airline=X", "visual_damage=1", "",
               "[fltsim.1]", "texture=B", "ui_variation=B", "description=B", "atc_heavy=1"}),
         0, Crlf({"[fltsim.0]", "texture=B", "ui_variation=B", "description=B", "atc_heavy=1"}), "A"},
        {"UiVariationAfterDescription", Crlf({"[fltsim.0]", "texture=A", "description=A", "ui_variation=A", ""}) + kGeneral,
         0, kGeneral, "A"},
        {"DescriptionBeforeTexture", Crlf({"[fltsim.0]", "description=A", "texture=A", "ui_variation=A"}), 0, "", "A"},
        {"NoDescription", Crlf({"[fltsim.0]", "texture=A", "ui_variation=A", ""}) + kGeneral, 0, kGeneral, "A"},
        // Comments and blank lines after the last key stay with what follows; inside the section they go.
        {"CommentsAfterTheLastKeyStay",
         Crlf({"[fltsim.0]", "// inside", "texture=A", "ui_variation=A", "", "  ; indented", " \t", "", "// above"}) +
             kGeneral,
         0, Crlf({"  ; indented", " \t", "", "// above"}) + kGeneral, "A"},
        {"CommentAtTheEndOfTheText", kAlpha + Crlf({"[fltsim.1]", "texture=B", "ui_variation=B", "; end"}), 1,
         kAlpha + Crlf({"; end"}), "B"},
        // A missing "texture=" gives an empty value, which deletes no folder; the next section's or
        // a trailing comment's "texture=" is not this section's.
        {"NoTexture", Crlf({"[fltsim.0]", "ui_variation=A", "description=A", ""}) + kGeneral, 0, kGeneral, ""},
        {"TextureOnlyInTheNextSection",
         Crlf({"[fltsim.0]", "ui_variation=A", "[fltsim.1]", "texture=B", "description=B"}), 0,
         Crlf({"[fltsim.0]", "texture=B", "description=B"}), ""},
        {"TextureOnlyInATrailingComment", Crlf({"[fltsim.0]", "ui_variation=A", "", "; texture=Old"}) + kGeneral, 0,
         Crlf({"; texture=Old"}) + kGeneral, ""},
        {"DescriptionOnlyAfterGeneral", Crlf({"[fltsim.0]", "texture=A", "ui_variation=A", "[General]", "description=X"}),
         0, Crlf({"[General]", "description=X"}), "A"},
    };
    for (const auto &c : cases) {
        std::string texture;
        EXPECT_EQ(RemoveAndRenumber(c.text, c.k, &texture), c.result) << c.name;
        EXPECT_EQ(texture, c.texture) << c.name;
    }
}

// An aircraft.cfg laid out as real FSX aircraft and hand-added repaints are: keys after
// "description=", "ui_variation=" before or after it, comment lines and two empty lines between
// sections, an empty "texture=" for the aircraft's own folder, a Windows-1252 texture value.
struct RepaintedLivery {
    int k;
    int firstLine; // the lines the cut takes, counted from 1
    int lastLine;
    std::string texture;
};

class RepaintedAircraft : public ::testing::TestWithParam<RepaintedLivery> {};

TEST_P(RepaintedAircraft, RemovingALiveryTakesItsWholeSectionAndNothingElse)
{
    const RepaintedLivery &c = GetParam();
    const std::string original = test::ReadFile(test::FixturePath("aircraft-repainted.cfg"));
    std::vector<std::string> liveries = ListUiVariations(original);
    ASSERT_EQ(liveries, (std::vector<std::string>{"", "N208PJ", "Caf\xe9 Air", "Polar"}));

    std::string texture;
    const std::string result = RemoveAndRenumber(original, c.k, &texture);
    EXPECT_EQ(result, test::CutLinesAndRenumber(original, c.firstLine, c.lastLine));
    EXPECT_EQ(texture, c.texture);
    liveries.erase(liveries.begin() + c.k);
    EXPECT_EQ(ListUiVariations(result), liveries);
}

INSTANTIATE_TEST_SUITE_P(EachLivery, RepaintedAircraft,
                         ::testing::Values(
                             // [fltsim.0] through visual_damage=1 and the first of two empty lines.
                             RepaintedLivery{0, 7, 28, ""},
                             // The comment above [fltsim.2] stays with it.
                             RepaintedLivery{1, 30, 47, "1"}, RepaintedLivery{2, 49, 57, "Caf\xe9"},
                             // "description=" above "ui_variation=".
                             RepaintedLivery{3, 58, 64, "Polar"}),
                         [](const ::testing::TestParamInfo<RepaintedLivery> &info) {
                             return "k" + std::to_string(info.param.k);
                         });

TEST(FltsimRemoval, SectionThatCannotBeToldChangesNothing)
{
    struct {
        const char *name;
        std::string text;
        int k;
    } cases[] = {
        {"NothingSelected", kDemo, -1},
        {"EmptyList", kGeneral, 0},
        {"PastTheEnd", kDemo, 3},
        {"InGeneral", kAlpha + Crlf({"[General]", "ui_variation=X"}), 1},
        {"AboveEverySection", Crlf({"; ui_variation=Old"}) + kAlpha, 0},
        {"PastTheLastFltsimSection", kAlpha + kGeneral + Crlf({"[weight_and_balance]", "ui_variation=X"}), 1},
        // A livery commented out below a section: the entry stands after that section's last key and
        // would outlive its cut, so it lies in no section; the section above must not go in its place.
        {"InACommentAfterTheSection",
         kAlpha + Crlf({"// ui_variation=Old", "", "[fltsim.1]", "texture=B", "ui_variation=B", "description=B"}), 1},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(RemoveFltsimSection(c.text, c.k)) << c.name;
}

// aircraft.cfg as the simulators read it (a Windows profile file): section names and keys in any
// letter case, blanks and tabs around "=" and the value, values in double quotes.
TEST(FltsimRemoval, ProfileSpellingsAreReadAsTheSimulatorsReadThem)
{
    struct {
        const char *name;
        std::string text;
        int k;
        std::string result;
        std::string texture;
    } cases[] = {
        // The first header as some makers write it: it can be removed, and no two headers end up
        // with one number; every header keeps its letters.
        {"FirstHeaderCapitalisedRemovingIt", Section("[Fltsim.0]", "A") + Section("[fltsim.1]", "B") + kGeneral, 0,
         Section("[fltsim.0]", "B") + kGeneral, "A"},
        {"FirstHeaderCapitalisedRemovingTheSecond",
         Section("[Fltsim.0]", "A") + Section("[fltsim.1]", "B") + Section("[fltsim.2]", "C") + kGeneral, 1,
         Section("[Fltsim.0]", "A") + Section("[fltsim.1]", "C") + kGeneral, "B"},
        {"HeadersInCapitals", Section("[FLTSIM.0]", "A") + Section("[Fltsim.1]", "B") + Section("[FLTSIM.2]", "C"), 0,
         Section("[Fltsim.0]", "B") + Section("[FLTSIM.1]", "C"), "A"},
        {"BlanksAroundTheEquals",
         Crlf({"[fltsim.0]", "texture = A", "ui_variation = FGDLA", "description=A", "", "[fltsim.1]",
               "texture\t=\tB", "ui_variation\t= B", "description=B", ""}) + kGeneral,
         1, Crlf({"[fltsim.0]", "texture = A", "ui_variation = FGDLA", "description=A", ""}) + kGeneral, "B"},
        {"QuotedTexture", Crlf({"[fltsim.0]", "texture = \"Bar\"", "ui_variation=\"White\"", ""}) + kGeneral, 0,
         kGeneral, "Bar"},
        // One pair of quotes goes; the blanks inside it stay.
        {"BlanksInsideQuotes", Crlf({"[fltsim.0]", "texture=\" Bar \" ", "ui_variation=W", ""}), 0, "", " Bar "},
        {"KeysInOtherCase", Crlf({"[fltsim.0]", "TEXTURE=Bar", "UI_Variation=W", ""}) + kGeneral, 0, kGeneral, "Bar"},
        {"IndentedTextureKey", Crlf({"[fltsim.0]", "  texture=Bar", "ui_variation=W", ""}), 0, "", "Bar"},
        // The texture is a key line's value: not a comment's, not another key's that ends in it.
        {"TextureInACommentAboveTheKey",
         Crlf({"[fltsim.0]", "; texture=Old", "alt_texture=Other", "texture=Bar", "ui_variation=W", ""}), 0, "", "Bar"},
        {"TextureKeyWithoutEquals", Crlf({"[fltsim.0]", "texture Bar", "ui_variation=W", ""}), 0, "", ""},
    };
    for (const auto &c : cases) {
        std::string texture;
        EXPECT_EQ(RemoveAndRenumber(c.text, c.k, &texture), c.result) << c.name;
        EXPECT_EQ(texture, c.texture) << c.name;
    }
}

// An aircraft whose first header is "[Fltsim.0]" and whose others are "[fltsim.1]" to
// "[fltsim.114]": every one of its liveries can be removed, and every removal leaves the headers
// numbered 0 to 113, each number once and each header with its own letters; an install then adds
// 114.
TEST(FltsimRemoval, EveryLiveryOfAnAircraftWithACapitalisedFirstHeader)
{
    constexpr int Count = 115;
    auto text = [](int count, int skip) {
        std::string t;
        for (int i = 0, n = 0; i < count; ++i) {
            if (i == skip)
                continue;
            t += Section((i == 0 ? "[Fltsim." : "[fltsim.") + std::to_string(n) + "]", "L" + std::to_string(i));
            ++n;
        }
        return t + kGeneral;
    };
    const std::string original = text(Count, -1);
    ASSERT_EQ(ListUiVariations(original).size(), static_cast<std::size_t>(Count));
    for (int k = 0; k < Count; ++k) {
        std::string texture;
        const std::string result = RemoveAndRenumber(original, k, &texture);
        ASSERT_EQ(result, text(Count, k)) << k;
        EXPECT_EQ(texture, "L" + std::to_string(k));
        EXPECT_EQ(InsertFltsimSection(result, "[fltsim.xx]\r\n").numberedDescriptor, "[fltsim.114]\r\n") << k;
    }
    EXPECT_EQ(InsertFltsimSection(original, "[fltsim.xx]\r\n").numberedDescriptor, "[fltsim.115]\r\n");
}

// Random aircraft.cfg texts in the vendor's spelling, as makers and repainters lay them out
// (comments, keys in any order, one or two empty lines, sections after [General]): listing,
// removing every livery, renumbering and installing give exactly what they gave before the
// simulators' spelling rules.
TEST(FltsimRemoval, VendorSpellingGivesTheFormerResultsByteForByte)
{
    std::mt19937 random(20261220);
    auto pick = [&](std::initializer_list<const char *> options) {
        return std::string(options.begin()[random() % options.size()]);
    };
    auto value = [&] {
        return pick({"", "A", "N208PJ", "Caf\xe9 Air", "Say \"hi\"", "\"x", "a = b", "1 2", "\\n", "White"});
    };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = static_cast<int>(random() % 3); i > 0; --i)
            text += pick({"// ZVR repaints", "; comment", "", "//ui_variation=Old"}) + "\r\n";
        const int sections = static_cast<int>(random() % 6);
        for (int n = 0; n < sections; ++n) {
            text += "[fltsim." + std::to_string(n) + "]\r\n";
            std::vector<std::string> keys = {"title=Jet " + value(), "sim=Jet", "texture=" + value(),
                                             "ui_variation=" + value(), "description=" + value()};
            for (int extra = static_cast<int>(random() % 3); extra > 0; --extra)
                keys.push_back(pick({"atc_heavy=0", "visual_damage=1", "; note", "atc_airline=X", "model="}));
            std::shuffle(keys.begin(), keys.end(), random);
            if (random() % 5 == 0)
                keys.erase(keys.begin() + static_cast<long>(random() % keys.size()));
            for (const std::string &key : keys)
                text += key + "\r\n";
            text += pick({"\r\n", "\r\n\r\n", "", "// next\r\n", "\r\n// next\r\n"});
        }
        if (random() % 4 != 0)
            text += "[General]\r\natc_type=JET\r\n" + pick({"", "\r\n[weight_and_balance]\r\nmax=1\r\n"});
        SCOPED_TRACE(text);
        ASSERT_TRUE(before::VendorSpelt(text, true));

        const std::vector<std::string> liveries = ListUiVariations(text);
        EXPECT_EQ(liveries, before::ListUiVariations(text));
        for (int k = -1; k <= static_cast<int>(liveries.size()); ++k) {
            const std::optional<RemovedSection> now = RemoveFltsimSection(text, k), then = before::RemoveFltsimSection(text, k);
            ASSERT_EQ(now.has_value(), then.has_value()) << k;
            // Cut in the caller's own buffer, the same; and a text that holds no such section stays whole.
            std::string own = text;
            const std::optional<RemovedSection> inPlace = RemoveFltsimSection(std::move(own), k);
            ASSERT_EQ(inPlace.has_value(), now.has_value()) << k;
            if (!now) {
                EXPECT_EQ(own, text) << k;
                continue;
            }
            EXPECT_EQ(inPlace->configText, now->configText) << k;
            EXPECT_EQ(inPlace->textureValue, now->textureValue) << k;
            EXPECT_EQ(now->configText, then->configText) << k;
            EXPECT_EQ(now->textureValue, then->textureValue) << k;
            EXPECT_EQ(RenumberFltsimSections(now->configText), before::RenumberFltsimSections(then->configText)) << k;
            EXPECT_EQ(RenumberFltsimSections(std::string(now->configText)), before::RenumberFltsimSections(then->configText)) << k;
        }
        const std::string descriptor = "[fltsim.xx]\r\ntitle=New\r\ntexture=New\r\nui_variation=New\r\ndescription=new\r\n";
        const InsertedSection now = InsertFltsimSection(text, descriptor), then = before::InsertFltsimSection(text, descriptor);
        EXPECT_EQ(now.configText, then.configText);
        EXPECT_EQ(now.numberedDescriptor, then.numberedDescriptor);
        EXPECT_EQ(CountFltsimSections(text), before::CountFltsimSections(text));
    }
}

// What the vendor's spelling is not: each of the spellings that the simulators accept and that
// the program formerly misread.
TEST(FltsimRemoval, OtherSpellingsAreNoVendorSpelling)
{
    const std::string vendor = Section("[fltsim.0]", "A") + kGeneral;
    ASSERT_TRUE(before::VendorSpelt(vendor, true));
    for (const std::string &text :
         {Section("[Fltsim.0]", "A"), Section("[fltsim.1]", "A"), Crlf({"[GENERAL]"}), Crlf({"ui_variation = A"}),
          Crlf({"ui_variation\t=A"}), Crlf({"ui_variation=\"White\""}), Crlf({"ui_variation= A"}),
          Crlf({"texture = \"Bar\""}), Crlf({" texture=Bar"}), Crlf({"Texture=Bar"}), std::string("texture=A\nx\r\n")})
        EXPECT_FALSE(before::VendorSpelt(text, true)) << text;
}

TEST(ListUiVariations, EveryOccurrenceInTextOrder)
{
    struct {
        std::string text;
        std::vector<std::string> values;
    } cases[] = {
        {"", {}},
        {kGeneral, {}},
        {Crlf({"ui_variation= Blank ", "ui_variation=", "UI_VARIATION=Any case"}), {"Blank", "", "Any case"}},
        {Crlf({"; ui_variation=Comment", "[General]", "ui_variation=General"}), {"Comment", "General"}},
        // The next search starts right after the "="; a value ends where the next key begins.
        {Crlf({"ui_variation=ui_variation=x"}), {"", "x"}},
        {Crlf({"ui_variation=A ui_variation=B", "ui_variation=C"}), {"A", "B", "C"}},
        {"ui_variation=end", {"end"}},
        // Blanks or tabs before the "=", blanks around the value, one pair of quotes.
        {Crlf({"ui_variation = FGDLA", "ui_variation\t=\tTabbed\t", "Ui_Variation  =x"}), {"FGDLA", "Tabbed", "x"}},
        {Crlf({"ui_variation=\"White\"", "ui_variation= \"Two words\" ", "ui_variation=\"\"", "ui_variation=\""}),
         {"White", "Two words", "", "\""}},
        {Crlf({"ui_variation=\"\"Doubled\"\"", "ui_variation=\"A\" \"B\"", "ui_variation=Say \"hi\""}),
         {"\"Doubled\"", "A\" \"B", "Say \"hi\""}},
        // Not an entry: something other than blanks between the name and "=".
        {Crlf({"ui_variation x=1", "ui_variations=2", "ui_variation:3", "ui_ variation=4"}), {}},
        // A name that ends a longer word is still one, as the exact spelling always was.
        {Crlf({"xui_variation=1"}), {"1"}},
        {Crlf({"ui_variation = A ui_variation = B"}), {"A", "B"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListUiVariations(c.text), c.values) << c.text;
}

TEST(RenumberFltsimSections, EveryOccurrenceGetsItsPlace)
{
    struct {
        std::string text;
        std::string result;
    } cases[] = {
        {"", ""},
        {Crlf({"[fltsim.0]", "[fltsim.1]", "[fltsim.2]"}), Crlf({"[fltsim.0]", "[fltsim.1]", "[fltsim.2]"})},
        {Crlf({"[fltsim.5]", "[fltsim.10]", "[fltsim.11]"}), Crlf({"[fltsim.0]", "[fltsim.1]", "[fltsim.2]"})},
        {Crlf({"[fltsim.2]", "[fltsim.0]", "[fltsim.1]"}), Crlf({"[fltsim.0]", "[fltsim.1]", "[fltsim.2]"})},
        {Crlf({"[fltsim.]", "[fltsim.xx] tail", "[FLTSIM.7]"}), Crlf({"[fltsim.0]", "[fltsim.1] tail", "[FLTSIM.2]"})},
        {Crlf({"; see [fltsim.9] below", "[fltsim.3]"}), Crlf({"; see [fltsim.0] below", "[fltsim.1]"})},
        // Without a "]" on its line the occurrence keeps its text; the line below stays whole.
        {Crlf({"; copy a [fltsim. section", "[fltsim.4]"}), Crlf({"; copy a [fltsim. section", "[fltsim.1]"})},
        {"x[fltsim.", "x[fltsim."},
        {Crlf({"[fltsim.[fltsim.7]", "[fltsim.a[b]"}), Crlf({"[fltsim.[fltsim.1]", "[fltsim.a[b]"})},
        {Numbered(12, 3, true), Numbered(12, 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RenumberFltsimSections(c.text), c.result) << c.text;
}

// Renumbering a text given away happens in its own buffer while the numbers do not grow, and
// falls back to a new text where one would: either way the result is the same as from a view.
TEST(RenumberFltsimSections, InItsOwnBufferGivesTheSame)
{
    std::string eleven; // numbers that grow from none to two digits
    for (int i = 0; i < 11; ++i)
        eleven += "[fltsim.]\r\n";
    const std::string texts[] = {
        "",
        Numbered(12, 3, true) + kGeneral,
        Crlf({"[fltsim.10]", "[FLTSIM.11]", "x", "[Fltsim.7]"}),
        eleven,
        Crlf({"[fltsim.5", "[fltsim.x]", "[fltsim.[fltsim.300]", "; [fltsim.9] in a comment"}),
        Numbered(3) + Crlf({"[fltsim.]"}) + Numbered(12, -1, true),
    };
    for (const std::string &text : texts) {
        const std::string fromView = RenumberFltsimSections(std::string_view(text));
        EXPECT_EQ(RenumberFltsimSections(std::string(text)), fromView) << text;
    }
    EXPECT_EQ(RenumberFltsimSections(std::string(eleven)).substr(0, 24), "[fltsim.0]\r\n[fltsim.1]\r\n");
}

TEST(UiVariationAt, TheValueListUiVariationsGivesAtThatPlace)
{
    const std::string text = Crlf({"[fltsim.0]", "ui_variation = \"A b\"", "[fltsim.1]", "UI_VARIATION=C",
                                   "ui_variation=D ui_variation=E"});
    const std::vector<std::string> all = ListUiVariations(text);
    ASSERT_EQ(all.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(UiVariationAt(text, k), std::optional<std::string_view>(all[static_cast<std::size_t>(k)])) << k;
    EXPECT_EQ(UiVariationAt(text, 4), std::nullopt);
    EXPECT_EQ(UiVariationAt(text, -1), std::nullopt);
    EXPECT_EQ(UiVariationAt("", 0), std::nullopt);
}

TEST(IsOwnTextureFolderValue, Table)
{
    struct {
        std::string value;
        bool own;
    } cases[] = {
        {"Alpha", true},      {" Alpha ", true},   {"a.b", true},      {"..x", true},
        {"", false},          {".", false},        {"..", false},      {" . ", false},
        {"   ", false},       {"a\\b", false},     {"../x", false},    {"x/", false},
        {"\\", false},        {std::string("\0x", 2), false},          {"a\tb", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsOwnTextureFolderValue(c.value), c.own) << c.value;
}

} // namespace
} // namespace skinwell
