/*
 * Loads Wine's text form of a registry hive into memory and answers key and value lookups from it.
 * Parse cuts the text into lines, reads key headers and the value lines under them, and fills
 * keys_, where lower-case key paths lead to lower-case value names. Names and strings pass through
 * UTF-16 to Windows-1252, the form in which callers ask for them. The lookups put their key
 * through MapKey, which folds case and, for a 64-bit prefix, redirects to the 32-bit branch. One
 * malformed line empties the whole registry, so a lookup sees either the complete text or nothing.
 */
#include "platform/Registry.h"

#include "platform/Cp1252.h"
#include "platform/WinPath.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace skinwell {

namespace {

// Lower case of Windows-1252 bytes, for keys and value names that compare without regard to case.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = LowerCp1252(c);
    return out;
}

// Gives 0 to 15, or -1 for any other character, which callers use both to reject bad data and to
// find where a run of digits ends.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Above U+FFFF a character takes two units: U+1F600 less 0x10000 is 0xF600, whose upper bits give
// 0xD83D and whose lower ten bits give 0xDE00. ToProgram later reads such a pair as one character.
void AppendUnit(std::u16string &out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// Reads one UTF-8 character of the file at `pos`; a malformed one counts as '?'.
char32_t ReadUtf8(std::string_view s, std::size_t &pos)
{
    unsigned char c = static_cast<unsigned char>(s[pos]);
    // The lead byte decides the length. 0x80 to 0xC1 and 0xF5 upwards cannot start a character and
    // give 0. So does ASCII, which is why callers handle bytes below 0x80 themselves.
    int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0) : c >= 0xC2 ? 2 : 0;
    if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
        ++pos;
        return U'?';
    }
    // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 BC that leaves 3, and the loop makes it (3 << 6) | 0x3C, U+00FC.
    char32_t cp = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again on
            // its own: after a stray E2, a following "a" or closing quote is not swallowed.
            ++pos;
            return U'?';
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

// A quoted or bracketed name or string in Wine's escaping, from `pos` (just after the opening
// character) up to the unescaped `endChar`; `pos` is left after it. False when the line ends first.
bool ParseEscaped(std::string_view s, std::size_t &pos, char endChar, std::u16string &out)
{
    while (pos < s.size() && s[pos] != endChar) {
        char c = s[pos];
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < 0x80) {
                out += static_cast<char16_t>(c);
                ++pos;
            } else {
                AppendUnit(out, ReadUtf8(s, pos));
            }
            continue;
        }
        // A backslash that ends the line escapes nothing, so the string is unfinished.
        if (++pos >= s.size())
            return false;
        c = s[pos];
        switch (c) {
        case 'a': out += u'\a'; ++pos; continue;
        case 'b': out += u'\b'; ++pos; continue;
        case 'e': out += char16_t(0x1B); ++pos; continue;
        case 'f': out += u'\f'; ++pos; continue;
        case 'n': out += u'\n'; ++pos; continue;
        case 'r': out += u'\r'; ++pos; continue;
        case 't': out += u'\t'; ++pos; continue;
        case 'v': out += u'\v'; ++pos; continue;
        case 'x': {
            // One UTF-16 unit of up to four hex digits: "\x00fca" is U+00FC and "a", "\xfc z" is U+00FC.
            ++pos;
            // Without a hex digit after it, "\x" is just the letter x; `pos` already stands after
            // it.
            if (pos >= s.size() || HexDigit(s[pos]) < 0) {
                out += u'x';
                continue;
            }
            char16_t unit = 0;
            for (int i = 0; i < 4 && pos < s.size() && HexDigit(s[pos]) >= 0; ++i)
                unit = static_cast<char16_t>(unit * 16 + HexDigit(s[pos++]));
            out += unit;
            continue;
        }
        default:
            if (c >= '0' && c <= '7') {
                // Up to three octal digits: "\101" is 65, "A". The largest, "\777", is 511 and
                // fits one unit. "\0" puts a NUL in the string, where ToProgram will end it.
                char16_t unit = 0;
                for (int i = 0; i < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++i)
                    unit = static_cast<char16_t>(unit * 8 + (s[pos++] - '0'));
                out += unit;
                continue;
            }
            // Any other escaped character stands for itself ("\\", "\"", "\[", "\]").
            if (static_cast<unsigned char>(c) < 0x80) {
                out += static_cast<char16_t>(c);
                ++pos;
            } else {
                AppendUnit(out, ReadUtf8(s, pos));
            }
        }
    }
    if (pos >= s.size())
        return false;
    ++pos; // the end character
    return true;
}

// UTF-16 units up to the first NUL, as Windows-1252 ('?' where a character has no form there).
std::string ToProgram(const std::u16string &units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u == 0)
            break;
        // A surrogate pair is taken as a whole so that it gives one '?' and not two; a half
        // without its partner gets its own '?' below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out += '?'; // outside the Basic Multilingual Plane, hence outside Windows-1252
            ++i;
            continue;
        }
        out += (u >= 0xD800 && u <= 0xDFFF) ? '?' : CodePointToCp1252(u);
    }
    return out;
}

// Also true when `pos` is at the end, so callers need no check of their own for a line that stops
// there.
bool OnlyBlanks(std::string_view s, std::size_t pos)
{
    for (; pos < s.size(); ++pos) {
        if (s[pos] != ' ' && s[pos] != '\t')
            return false;
    }
    return true;
}

// `pos` may equal the length, which leaves nothing to match, but must not exceed it: substr throws
// then.
bool StartsWith(std::string_view s, std::size_t pos, std::string_view prefix)
{
    return s.substr(pos, prefix.size()) == prefix;
}

// "hex:" and "hex(N):" data: bytes "xx," that may go on over lines ending in "\".
bool ParseHexBytes(const std::vector<std::string_view> &lines, std::size_t &lineIndex, std::size_t pos,
                   std::string &bytes)
{
    // `lineIndex` is the caller's own loop counter. Moving it over continuation lines keeps Parse
    // from reading them again as lines of their own.
    std::string_view s = lines[lineIndex];
    for (;;) {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        // A line that ends without a backslash ends the data, even when no byte was read: "hex:"
        // alone is an empty value.
        if (pos >= s.size())
            return true;
        if (s[pos] == '\\') {
            if (!OnlyBlanks(s, pos + 1) || lineIndex + 1 >= lines.size())
                return false; // a continuation with nothing after it: the file was cut short
            s = lines[++lineIndex];
            pos = 0;
            continue;
        }
        // Bytes need both digits; "1," fails. After a pair, a comma, blank, backslash or line end
        // must follow, so "0102" fails too. For "01,02,\" and then "  03" the result is the bytes
        // 1, 2 and 3.
        int hi = HexDigit(s[pos]);
        int lo = pos + 1 < s.size() ? HexDigit(s[pos + 1]) : -1;
        if (hi < 0 || lo < 0)
            return false;
        bytes += static_cast<char>(hi * 16 + lo);
        pos += 2;
        if (pos < s.size() && s[pos] == ',')
            ++pos;
        else if (pos < s.size() && s[pos] != '\\' && s[pos] != ' ' && s[pos] != '\t')
            return false;
    }
}

} // namespace

// Wine keeps the local machine hive in this file, so key paths start below HKLM, as in
// "Software\X".
std::filesystem::path Registry::DefaultFile() { return WinePrefix() / "system.reg"; }

Registry::Registry(const std::filesystem::path &systemReg)
{
    // A file that cannot be opened is no error to the caller: the registry has no keys and lookups
    // find nothing. Binary mode leaves line ends as they are; Parse strips the '\r' itself.
    std::ifstream in(systemReg, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return;
    Parse(text.str());
}

// Follows the same rules as a file: text that Parse refuses gives an empty registry, not an
// exception.
Registry Registry::FromText(std::string_view text)
{
    Registry registry;
    registry.Parse(text);
    return registry;
}

void Registry::Parse(std::string_view text)
{
    // Whatever an earlier parse left goes first, so the early returns below also leave an empty
    // registry.
    keys_.clear();
    win64_ = false;
    // A file cut short or not text at all gives nothing rather than half a registry.
    auto fail = [this] {
        keys_.clear();
        win64_ = false;
    };
    // The last line must end in a newline, or it may have been cut short. The split below relies
    // on this too: every find of '\n' succeeds, so `end` is never npos.
    if (text.empty() || text.back() != '\n' || text.find('\0') != std::string_view::npos)
        return;

    // The lines are views into `text` and are used only while this call runs.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    if (lines.empty() || lines[0] != "WINE REGISTRY Version 2")
        return;

    // The values of the key whose header was read last; null until the first header, so a value
    // line before any header is refused.
    std::map<std::string, Value> *current = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::size_t pos = 0;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos == line.size() || line[pos] == ';')
            continue;
        if (line[pos] == '#') {
            // Decides whether MapKey redirects. Without this line, or with another architecture,
            // win64_ stays false and keys are looked up as given.
            if (StartsWith(line, pos, "#arch="))
                win64_ = line.substr(pos + 6) == "win64";
            continue; // #time, #class, #link and other metadata carry nothing the lookups use
        }
        if (line[pos] == '[') {
            std::u16string name;
            ++pos;
            if (!ParseEscaped(line, pos, ']', name))
                return fail();
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            // A header may carry a decimal number after the bracket, as in "[Software\\X]
            // 1700000000"; it is read past and not kept.
            while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
                ++pos;
            if (!OnlyBlanks(line, pos))
                return fail();
            // The file doubles the backslash between levels, and ParseEscaped has made it single
            // by now, so each one found below ends a parent path: "software\x\y" also enters
            // "software" and "software\x".
            std::string key = Lower(ToProgram(name));
            // Wine leaves out keys that only hold other keys; they exist all the same.
            for (std::size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1))
                keys_.try_emplace(key.substr(0, cut));
            // A key already entered, as a parent or by an earlier header, keeps its values, and
            // those that follow are added to them.
            current = &keys_[key];
            continue;
        }
        if (!current || (line[pos] != '"' && line[pos] != '@'))
            return fail();

        std::string valueName;
        // '@' is the key's default value. It is kept under the empty name, so a lookup with an
        // empty value name reaches it.
        if (line[pos] == '@') {
            ++pos;
        } else {
            std::u16string name;
            ++pos;
            if (!ParseEscaped(line, pos, '"', name))
                return fail();
            valueName = ToProgram(name);
        }
        if (pos >= line.size() || line[pos] != '=')
            return fail();
        ++pos;

        // Stored at the end of the round under its lower-case name; a name repeated in the same
        // key replaces the earlier value.
        Value value;
        if (StartsWith(line, pos, "\"") || StartsWith(line, pos, "str(")) {
            if (line[pos] == 's') {
                // For str(2):"abc" the type is the "2" between the brackets, and close + 2 is the
                // opening quote. Both forms thus meet at a quote, which the shared step below
                // passes over.
                std::size_t close = line.find("):\"", pos);
                if (close == std::string_view::npos)
                    return fail();
                std::string_view type = line.substr(pos + 4, close - pos - 4);
                // REG_SZ and REG_EXPAND_SZ read as strings; str(7) is a REG_MULTI_SZ.
                value.isString = type == "1" || type == "2";
                if (type.empty() || type.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                    return fail();
                pos = close + 2;
            } else {
                value.isString = true;
            }
            std::u16string data;
            ++pos;
            if (!ParseEscaped(line, pos, '"', data) || !OnlyBlanks(line, pos))
                return fail();
            value.text = ToProgram(data);
        } else if (StartsWith(line, pos, "dword:")) {
            // The number, at most eight digits for 32 bits, is checked for form but not kept;
            // ValueExists still finds the name.
            std::string_view digits = line.substr(pos + 6);
            while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
                digits.remove_suffix(1);
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                return fail();
        } else if (StartsWith(line, pos, "hex")) {
            pos += 3;
            // Stays empty for plain "hex:", which is binary data and so not a string.
            std::string_view type;
            if (StartsWith(line, pos, "(")) {
                std::size_t close = line.find(')', pos);
                if (close == std::string_view::npos)
                    return fail();
                type = line.substr(pos + 1, close - pos - 1);
                if (type.empty() || type.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                    return fail();
                pos = close + 1;
            }
            if (!StartsWith(line, pos, ":"))
                return fail();
            std::string bytes;
            if (!ParseHexBytes(lines, i, pos + 1, bytes))
                return fail();
            // A string stored as raw bytes: UTF-16 little-endian.
            value.isString = type == "1" || type == "2";
            if (value.isString) {
                // For hex(1):41,00,42,00,00,00 the units are 0x41, 0x42 and 0, and ToProgram stops
                // at the 0, giving "AB". An odd last byte makes no unit and is dropped.
                std::u16string units;
                for (std::size_t b = 0; b + 1 < bytes.size(); b += 2)
                    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[b]) |
                                                   (static_cast<unsigned char>(bytes[b + 1]) << 8));
                value.text = ToProgram(units);
            }
        } else {
            return fail();
        }
        (*current)[Lower(valueName)] = std::move(value);
    }
}

// Every lookup passes its key through here, since keys_ holds lower-case paths only. In a 64-bit
// prefix "Software\X" becomes "software\wow6432node\x"; keys outside "software" are only folded.
std::string Registry::MapKey(std::string_view key) const
{
    std::string lower = Lower(key);
    if (!win64_)
        return lower;
    // The 32-bit view of a 64-bit system: HKLM\Software\X is HKLM\Software\Wow6432Node\X.
    constexpr std::string_view software = "software";
    constexpr std::string_view wow = "software\\wow6432node";
    // Matches whole levels only: "software" and "software\x" are under "software", "softwarex" is
    // not.
    auto under = [&lower](std::string_view prefix) {
        return lower.compare(0, prefix.size(), prefix) == 0 &&
               (lower.size() == prefix.size() || lower[prefix.size()] == '\\');
    };
    // A key that already names the 32-bit branch is left alone, or the node would be inserted
    // twice.
    if (!under(software) || under(wow))
        return lower;
    return std::string(wow) + lower.substr(software.size());
}

// Also true for a key that the text names only as the parent of another.
bool Registry::KeyExists(std::string_view key) const { return keys_.count(MapKey(key)) != 0; }

bool Registry::ValueExists(std::string_view key, std::string_view valueName) const
{
    auto it = keys_.find(MapKey(key));
    return it != keys_.end() && it->second.count(Lower(valueName)) != 0;
}

// A missing key or value gives nullopt, while a value that is there but is not a string throws
// RegistryError, so callers can tell absence from a wrong type.
std::optional<std::string> Registry::ReadString(std::string_view key, std::string_view valueName) const
{
    auto it = keys_.find(MapKey(key));
    if (it == keys_.end())
        return std::nullopt;
    auto value = it->second.find(Lower(valueName));
    if (value == it->second.end())
        return std::nullopt;
    if (!value->second.isString)
        throw RegistryError("Invalid data type for '" + std::string(valueName) + "'");
    // The text ends at its first NUL, and variables in an expandable string are returned
    // unexpanded.
    return value->second.text;
}

} // namespace skinwell
