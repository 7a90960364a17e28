#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace skinwell;

namespace {

TEST(Cp1252, EveryByteHasAUtf8FormAndComesBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << "byte " << b;
        all += one;
    }
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownCharacters)
{
    struct {
        const char *cp1252, *utf8;
    } cases[] = {
        {"A", "A"},
        {"\x80", "\xE2\x82\xAC"}, // euro sign
        {"\x81", "\xC2\x81"},     // undefined: the C1 control of the same value
        {"\x8D\x8F\x90\x9D", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\x96", "\xE2\x80\x93"}, // en dash
        {"\x9F", "\xC5\xB8"},     // Y with diaeresis
        {"\xA0", "\xC2\xA0"},
        {"Fl\xFCgel", "Fl\xC3\xBCgel"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
    }
    EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks)
{
    struct {
        const char *utf8, *cp1252;
    } cases[] = {
        {"\xE6\x97\xA5.jpg", "?.jpg"},      // no Windows-1252 form
        {"\xF0\x9F\x9B\xA9!", "?!"},        // outside the BMP
        {"\xC2\x80", "?"},                  // U+0080: byte 0x80 is the euro sign
        {"a\x80z", "a?z"},                  // stray continuation byte
        {"\xE2\x82", "?"},                  // cut short at the end
        {"\xE2\x82z", "?z"},                // cut short before another character
        {"\xC0\xAF", "??"},                 // over-long form
        {"\xED\xA0\x80x", "?x"},            // UTF-16 surrogate
        {"\xF4\x90\x80\x80", "?"},          // beyond U+10FFFF
        {"\xFF", "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.cp1252;

    EXPECT_EQ(CodePointToCp1252(U'\u20AC'), '\x80');
    EXPECT_EQ(CodePointToCp1252(U'\u0178'), '\x9F');
    EXPECT_EQ(CodePointToCp1252(U'\u00FF'), '\xFF');
    EXPECT_EQ(CodePointToCp1252(U'\u4E00'), '?');
    EXPECT_EQ(CodePointToCp1252(U'\U0001F6E9'), '?');
}

// Shown text goes through the program's code page: Windows-1252 here, and on Windows the
// system's, which on a Western system (and Wine's default) is the same.
TEST(Cp1252, ProgramTextInTheProgramsCodePage)
{
#ifdef _WIN32
    if (::GetACP() != 1252)
        GTEST_SKIP() << "the ANSI code page is " << ::GetACP();
#endif
    EXPECT_EQ(ProgramTextToUtf8("caf\xE9 \x80 \x9F"), "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8");
    EXPECT_EQ(Utf8ToProgramText("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(Utf8ToProgramText("\xE6\x97\xA5\xC5\x82"), "??"); // no look-alike "l" for the "\xC5\x82"
}

} // namespace
