/*
 * Converts text between Windows-1252 bytes and UTF-8, and lowers single Windows-1252 bytes. Both
 * directions share one table for 0x80-0x9F; the other bytes equal their code points. Going to
 * UTF-8 loses nothing. Coming back, Utf8ToCp1252 decodes and checks each sequence, then hands its
 * code point to CodePointToCp1252, which gives '?' where no byte exists. No state is kept between
 * calls.
 */
#include "platform/Cp1252.h"

#include <cstdint>

namespace skinwell {

namespace {

// Code points of the bytes 0x80-0x9F. The five bytes Windows-1252 leaves undefined keep
// their own value (C1 controls), as MultiByteToWideChar gives them.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Writes at most three bytes, so it holds only for code points up to 0xFFFF; the table's values
// and the bytes from 0xA0 up stay within that. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kHighTable[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

char CodePointToCp1252(char32_t codePoint)
{
    // 0x80-0x9F is left to the table: U+0081 is found there and keeps its value, but U+0080 is not
    // and becomes '?'.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == codePoint)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

char LowerCp1252(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    // Adding 0x20 to 0xD7, the multiplication sign, would turn it into 0xF7, the division sign.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E) // Š Œ Ž
        return static_cast<char>(c + 0x10);
    if (c == 0x9F) // Ÿ
        return static_cast<char>(0xFF);
    return ch;
}

std::string Utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        // The smallest code point this length may carry: E0 80 80 decodes to 0, below 0x800, and
        // so is refused as overlong.
        char32_t minimum = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
            minimum = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
            minimum = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
            minimum = 0x10000;
        }
        if (length == 0) {
            // A stray continuation byte or a lead byte that no valid sequence has.
            out += '?';
            ++i;
            continue;
        }
        int taken = 1;
        bool valid = true;
        for (; taken < length; ++taken) {
            if (i + taken >= n) {
                valid = false;
                break;
            }
            unsigned char next = static_cast<unsigned char>(text[i + taken]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // A malformed sequence becomes one '?' and reading resumes at the byte that broke it.
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += '?';
            // E2 82 41 stops with taken at 2, so the 'A' is still read; a complete but refused
            // sequence is skipped whole.
            i += valid ? length : taken;
            continue;
        }
        out += CodePointToCp1252(cp);
        i += length;
    }
    return out;
}

} // namespace skinwell
