/*
 * Checks two text helpers against tables of inputs and exact expected bytes: one closes an error
 * message with a full stop, the other turns a program's file name into a title.
 */
#include "platform/ErrorText.h"

#include <gtest/gtest.h>

using namespace skinwell;

namespace {

TEST(ErrorText, FullStopAfterALastCharacterSortingAfterTheStop)
{
    // The stop is added only when the last byte is above '.' (0x2E), so a closing quote (0x27)
    // gets none.
    struct {
        const char *text, *shown;
    } cases[] = {
        {"File not found", "File not found."},
        {"I/O error 32", "I/O error 32."},  // digits sort after '.'
        {"path a/", "path a/."},            // '/' is the next character after '.'
        {"Failed!", "Failed!"},             // '!' sorts before '.'
        {"Invalid data type for 'exe path'", "Invalid data type for 'exe path'"},
        {"a-", "a-"},
        {"x.", "x."},
        {"caf\xE9", "caf\xE9."},            // bytes compare unsigned
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorBoxText(c.text), c.shown) << c.text;
}

TEST(ErrorText, ProgramTitleFromTheFileName)
{
    // The name ends at its first dot; lower-casing after the first letter follows Windows-1252, so
    // 0x8A becomes 0x9A but 0xD7, the multiplication sign, stays.
    struct {
        const char *file, *title;
    } cases[] = {
        {"SKINWELL.EXE", "Skinwell"},
        {"skinwell.exe", "skinwell"}, // the first letter as stored
        {"Skinwell", "Skinwell"},
        {"MY.PROG.EXE", "My"},
        {"\xC9" "COLE\xC0\x8A\x8C\x8E\x9F\xD7.EXE", "\xC9" "cole\xE0\x9A\x9C\x9E\xFF\xD7"},
        {".EXE", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProgramTitle(c.file), c.title) << c.file;
}

} // namespace
