#include "platform/RegistryFile.h"

#include "platform/WinPath.h"
#include "platform/WinePrefixes.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? (c <= 0xEF ? 3 : 0) : c >= 0xC2 ? 2 : 0;
    if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
        ++pos;
        return U'?';
    }
    char32_t cp = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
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
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out += '?'; // outside the Basic Multilingual Plane, hence outside Windows-1252
            ++i;
            continue;
        }
        out += (u >= 0xD800 && u <= 0xDFFF) ? '?' : CodePointToCp1252(u);
    }
    return out;
}

bool OnlyBlanks(std::string_view s, std::size_t pos)
{
    for (; pos < s.size(); ++pos) {
        if (s[pos] != ' ' && s[pos] != '\t')
            return false;
    }
    return true;
}

bool StartsWith(std::string_view s, std::size_t pos, std::string_view prefix)
{
    return s.substr(pos, prefix.size()) == prefix;
}

constexpr std::string_view Header = "WINE REGISTRY Version 2";

// The longest line read: Wine wraps long binary values over lines of some eighty characters, and
// strings are paths and names.
constexpr std::size_t MaxLineBytes = 1 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A key name the program asks for, in the form Wine writes it between the brackets of a key line:
// each "\" doubled, letters in either case. Only names of printable ASCII without brackets are
// compared in that form; for any other name every key line is decoded.
struct Needle {
    std::string key;          // lower-cased program form
    std::string written;      // lower-cased, as written in the file
    std::string letters;      // 0x20 where `written` holds a letter, which the file may write in capitals
    std::vector<bool> second; // position holds the second "\" of a doubled one
    bool plain = true;
};

Needle MakeNeedle(const std::string &key)
{
    Needle needle;
    needle.key = key;
    for (char c : key) {
        if (c < 0x20 || c > 0x7E || c == '[' || c == ']')
            needle.plain = false;
        needle.written += c;
        needle.letters += c >= 'a' && c <= 'z' ? '\x20' : '\0';
        needle.second.push_back(false);
        if (c == '\\') {
            needle.written += c;
            needle.letters += '\0';
            needle.second.push_back(true);
        }
    }
    return needle;
}

std::uint64_t Load8(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// How many bytes of `name` (of which `available` can be read) match `needle` from position `from`,
// letters compared without regard to case. A byte b matches the letter l exactly when (b | 0x20) == l.
// Compares eight bytes at a time while they are there.
[[gnu::always_inline]] inline std::size_t MatchLength(const char *name, std::size_t available, const Needle &needle,
                                                      std::size_t from)
{
    const std::string &written = needle.written;
    std::size_t i = from;
    while (i + 8 <= written.size() && i + 8 <= available) {
        const std::uint64_t diff = (Load8(name + i) | Load8(needle.letters.data() + i)) ^ Load8(written.data() + i);
        if (diff != 0) {
            // The first differing byte in memory order.
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
            return i + static_cast<std::size_t>(bit / 8);
        }
        i += 8;
    }
    while (i < written.size() && i < available && static_cast<char>(name[i] | needle.letters[i]) == written[i])
        ++i;
    return i;
}

enum class Match { No, Key, Below, Decode };

// What the name of a key line, from just after its "[", is to a plain needle, given that its first
// `length` bytes match. The line ends with "\n", which no needle holds. Wine writes names in one
// escaped form, so a name that differs from the needle between two plain characters is another
// key; where the name holds any other escape or a non-ASCII byte, only decoding it can tell.
[[gnu::always_inline]] inline Match Judge(const char *name, std::size_t available, const Needle &needle,
                                          std::size_t length)
{
    if (length >= available)
        return Match::Decode; // cannot happen with whole lines; decoding finds the line damaged
    const char c = name[length];
    if (length == needle.written.size()) {
        if (c == ']')
            return Match::Key;
        if (c == '\\')
            return length + 1 < available && name[length + 1] == '\\' ? Match::Below : Match::Decode;
        return static_cast<unsigned char>(c) >= 0x80 ? Match::Decode : Match::No;
    }
    if (c == '\\' || static_cast<unsigned char>(c) >= 0x80 || needle.second[length])
        return Match::Decode;
    return Match::No;
}

} // namespace

// Parses the lines of the prolog before the first key and of the sections read, one line at a
// time as they come, so that memory holds what is kept and no more: blank lines, comments and
// values of other types cost nothing, however many there are.
class Registry::Parser {
public:
    explicit Parser(Registry &registry) : reg_(registry) {}

    // A new block: the prolog, or a section whose first line is its key line.
    void Begin(bool section)
    {
        section_ = section;
        current_ = nullptr;
        continuing_ = false;
    }
    // Whole lines, each ending with "\n". False at a damaged line.
    bool Lines(std::string_view text)
    {
        if (std::memchr(text.data(), '\0', text.size()))
            return false; // not text at all
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!Line(line))
                return false;
            start = end + 1;
        }
        return true;
    }
    // Whether the block ended whole: no value waits for a line to continue on.
    bool End()
    {
        const bool whole = !continuing_;
        continuing_ = false;
        bytes_ = std::string();
        return whole;
    }

private:
    Registry &reg_;
    bool section_ = false;
    Values *current_ = nullptr;
    // A "hex:" value whose line ended in "\": its next line goes on with its bytes.
    bool continuing_ = false;
    std::string name_;     // lower-cased
    bool string_ = false;  // a string stored as bytes, whose bytes are kept
    std::string bytes_;

    bool Line(std::string_view line)
    {
        if (continuing_)
            return HexBytes(line, 0);
        std::size_t pos = 0;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos == line.size() || line[pos] == ';')
            return true;
        if (line[pos] == '#') {
            // Wine writes the prefix's architecture once, before the first key; #time, #class,
            // #link and other metadata carry nothing the lookups use.
            if (!section_ && StartsWith(line, pos, "#arch="))
                reg_.win64_ = line.substr(pos + 6) == "win64";
            return true;
        }
        if (line[pos] == '[') {
            if (!section_ || current_)
                return false; // a key line is found as the start of a section only
            std::u16string name;
            ++pos;
            if (!ParseEscaped(line, pos, ']', name))
                return false;
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
                ++pos;
            if (!OnlyBlanks(line, pos))
                return false;
            std::string key = Lower(ToProgram(name));
            // Wine leaves out keys that only hold other keys; they exist all the same.
            for (std::size_t cut = key.find('\\'); cut != std::string::npos; cut = key.find('\\', cut + 1))
                reg_.keys_.try_emplace(key.substr(0, cut));
            current_ = &reg_.keys_[key];
            return true;
        }
        if (!current_ || (line[pos] != '"' && line[pos] != '@'))
            return false;

        std::string valueName;
        if (line[pos] == '@') {
            ++pos;
        } else {
            std::u16string name;
            ++pos;
            if (!ParseEscaped(line, pos, '"', name))
                return false;
            valueName = ToProgram(name);
        }
        if (pos >= line.size() || line[pos] != '=')
            return false;
        ++pos;

        Value value;
        if (StartsWith(line, pos, "\"") || StartsWith(line, pos, "str(")) {
            if (line[pos] == 's') {
                std::size_t close = line.find("):\"", pos);
                if (close == std::string_view::npos)
                    return false;
                std::string_view type = line.substr(pos + 4, close - pos - 4);
                // REG_SZ and REG_EXPAND_SZ read as strings; str(7) is a REG_MULTI_SZ.
                value.isString = type == "1" || type == "2";
                if (type.empty() || type.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                    return false;
                pos = close + 2;
            } else {
                value.isString = true;
            }
            std::u16string data;
            ++pos;
            if (!ParseEscaped(line, pos, '"', data) || !OnlyBlanks(line, pos))
                return false;
            value.text = ToProgram(data);
        } else if (StartsWith(line, pos, "dword:")) {
            std::string_view digits = line.substr(pos + 6);
            while (!digits.empty() && IsBlank(digits.back()))
                digits.remove_suffix(1);
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                return false;
        } else if (StartsWith(line, pos, "hex")) {
            pos += 3;
            std::string_view type;
            if (StartsWith(line, pos, "(")) {
                std::size_t close = line.find(')', pos);
                if (close == std::string_view::npos)
                    return false;
                type = line.substr(pos + 1, close - pos - 1);
                if (type.empty() || type.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                    return false;
                pos = close + 1;
            }
            if (!StartsWith(line, pos, ":"))
                return false;
            name_ = Lower(valueName);
            string_ = type == "1" || type == "2";
            bytes_.clear();
            return HexBytes(line, pos + 1);
        } else {
            return false;
        }
        (*current_)[Lower(valueName)] = std::move(value);
        return true;
    }

    // "hex:" and "hex(N):" data: bytes "xx," that may go on over lines ending in "\". The value is
    // stored once its last line is read.
    bool HexBytes(std::string_view s, std::size_t pos)
    {
        continuing_ = false;
        for (;;) {
            while (pos < s.size() && IsBlank(s[pos]))
                ++pos;
            if (pos >= s.size())
                break;
            if (s[pos] == '\\') {
                if (!OnlyBlanks(s, pos + 1))
                    return false;
                continuing_ = true; // a continuation that never comes: the file was cut short
                return true;
            }
            int hi = HexDigit(s[pos]);
            int lo = pos + 1 < s.size() ? HexDigit(s[pos + 1]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            if (string_)
                bytes_ += static_cast<char>(hi * 16 + lo);
            pos += 2;
            if (pos < s.size() && s[pos] == ',')
                ++pos;
            else if (pos < s.size() && s[pos] != '\\' && !IsBlank(s[pos]))
                return false;
        }
        Value value;
        // A string stored as raw bytes: UTF-16 little-endian.
        value.isString = string_;
        if (string_) {
            std::u16string units;
            for (std::size_t b = 0; b + 1 < bytes_.size(); b += 2)
                units += static_cast<char16_t>(static_cast<unsigned char>(bytes_[b]) |
                                               (static_cast<unsigned char>(bytes_[b + 1]) << 8));
            value.text = ToProgram(units);
        }
        bytes_.clear();
        (*current_)[name_] = std::move(value);
        return true;
    }
};

// Reads a registry file in pieces of whole lines: finds the key lines by their "[" at the start of
// a line, and parses only the prolog before the first key and the sections of the keys wanted
// (every section when no key is named).
class Registry::Reader {
public:
    explicit Reader(Registry &registry) : reg_(registry), parser_(registry) { parser_.Begin(false); }

    // Whole lines, the last one ending with "\n". False once the file has shown itself damaged.
    bool Lines(std::string_view region)
    {
        if (!header_) {
            std::size_t end = region.find('\n');
            std::string_view first = region.substr(0, end);
            if (!first.empty() && first.back() == '\r')
                first.remove_suffix(1);
            if (first != Header)
                return false;
            header_ = true;
            region.remove_prefix(end + 1);
        }
        if (region.empty())
            return true;
        const std::size_t lastStart =
            region.size() < 2 ? std::string_view::npos : region.rfind('\n', region.size() - 2);
        lastLine_.assign(region.substr(lastStart == std::string_view::npos ? 0 : lastStart + 1));

        std::size_t pos = 0;
        std::size_t search = 0;
        for (;;) {
            std::size_t bracket = 0;
            const std::size_t start = NextKeyLine(region, search, bracket);
            const std::size_t end = start == std::string_view::npos ? region.size() : start;
            if ((inProlog_ || collecting_) && !parser_.Lines(region.substr(pos, end - pos)))
                return false;
            if (start == std::string_view::npos)
                return true;
            if ((inProlog_ || collecting_) && !EndBlock())
                return false;
            collecting_ = Wanted(region, bracket);
            if (collecting_)
                parser_.Begin(true);
            pos = start;
            search = bracket + 1;
        }
    }

    // The bytes after the last "\n": a file that does not end with a whole line is cut short.
    bool Finish(std::string_view rest)
    {
        if (!rest.empty() || !header_ || !EndBlock())
            return false;
        // A value continued on a line that never came: the file was cut short.
        std::string_view last = lastLine_;
        while (!last.empty() && (last.back() == '\n' || last.back() == '\r' || IsBlank(last.back())))
            last.remove_suffix(1);
        std::size_t first = last.find_first_not_of(" \t");
        return last.empty() || last.back() != '\\' || last[first] == ';' || last[first] == '#' || last[first] == '[';
    }

private:
    Registry &reg_;
    Parser parser_;
    bool header_ = false;
    bool inProlog_ = true;
    bool collecting_ = false;
    std::string lastLine_;
    std::vector<Needle> needles_;
    std::vector<std::size_t> shared_; // bytes each needle's written form shares with the first one's
    std::size_t common_ = 0;          // bytes every needle's written form shares

    // Whether the name of a key line, from just after its "[", is surely none of the keys wanted
    // nor below one: it parts from every needle at a byte where both are plain characters.
    bool SurelyOther(const char *name, std::size_t available) const
    {
        if (needles_.empty())
            return false;
        const std::size_t first = MatchLength(name, available, needles_[0], 0);
        return first < common_ && Judge(name, available, needles_[0], first) == Match::No;
    }

    // The start of the next line at or after `search` whose first character but blanks is "[" and
    // that is to be looked at; npos when there is none. `bracket` is set to the position of that "[".
    // While no section is being collected, a key line that is surely none of the wanted keys is
    // passed over here.
    std::size_t NextKeyLine(std::string_view region, std::size_t search, std::size_t &bracket) const
    {
        const char *data = region.data();
        const std::size_t size = region.size();
        const bool skipOthers = !inProlog_ && !collecting_;
        auto keyLineAt = [&](std::size_t at) {
            std::size_t start = at;
            while (start > 0 && IsBlank(data[start - 1]))
                --start;
            if (start != 0 && data[start - 1] != '\n')
                return std::string_view::npos;
            if (skipOthers && SurelyOther(data + at + 1, size - at - 1))
                return std::string_view::npos;
            return start;
        };
#if defined(__SSE2__)
        // Sixty-four bytes at a time: key lines lie only a few lines apart, too close for memchr's
        // start-up cost to pay off, and most blocks hold no "[" at all.
        const __m128i open = _mm_set1_epi8('[');
        for (; search + 64 <= size; search += 64) {
            const char *block = data + search;
            const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block)), open);
            const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16)), open);
            const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 32)), open);
            const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 48)), open);
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0)
                continue;
            std::uint64_t mask = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
                                 static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
                                 static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
                                 static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
            for (; mask; mask &= mask - 1) {
                const std::size_t at = search + static_cast<std::size_t>(std::countr_zero(mask));
                if (std::size_t start = keyLineAt(at); start != std::string_view::npos) {
                    bracket = at;
                    return start;
                }
            }
        }
#endif
        for (; search < size; ++search) {
            if (data[search] != '[')
                continue;
            if (std::size_t start = keyLineAt(search); start != std::string_view::npos) {
                bracket = search;
                return start;
            }
        }
        return std::string_view::npos;
    }

    // Ends the block parsed before a key line (or the end): the prolog once, then each wanted
    // section.
    bool EndBlock()
    {
        bool ok = true;
        if (inProlog_) {
            ok = parser_.End();
            inProlog_ = false;
            for (const std::string &key : reg_.wanted_)
                needles_.push_back(MakeNeedle(reg_.MapKey(key)));
            for (const Needle &needle : needles_) {
                const std::string &a = needles_[0].written, &b = needle.written;
                std::size_t same = 0;
                while (same < a.size() && same < b.size() && a[same] == b[same] && needle.plain && needles_[0].plain)
                    ++same;
                shared_.push_back(same);
            }
            if (!shared_.empty())
                common_ = *std::min_element(shared_.begin(), shared_.end());
        } else if (collecting_) {
            ok = parser_.End();
        }
        collecting_ = false;
        return ok;
    }

    // Whether the section of the key line whose "[" stands at `bracket` is to be parsed; a key
    // that lies below a wanted key makes that key exist.
    bool Wanted(std::string_view region, std::size_t bracket)
    {
        if (needles_.empty())
            return reg_.wanted_.empty();
        const char *name = region.data() + bracket + 1;
        const std::size_t available = region.size() - bracket - 1;
        // Most key lines part from the first needle early; a needle that shares more of its start
        // with the first one than the line matched parts from the line at the same byte.
        const std::size_t first = MatchLength(name, available, needles_[0], 0);
        if (first < common_ && Judge(name, available, needles_[0], first) == Match::No)
            return false; // another key, for every needle alike
        bool wanted = false;
        bool decode = false;
        for (std::size_t n = 0; n < needles_.size(); ++n) {
            const Needle &needle = needles_[n];
            Match match = Match::Decode;
            if (needle.plain) {
                const std::size_t length =
                    n == 0 ? first
                           : (first < shared_[n] ? first : MatchLength(name, available, needle, shared_[n]));
                match = Judge(name, available, needle, length);
            }
            if (match == Match::Key)
                wanted = true;
            else if (match == Match::Below)
                reg_.keys_.try_emplace(needle.key);
            else if (match == Match::Decode)
                decode = true;
        }
        if (!decode)
            return wanted;
        // Only the key line itself: a name that never closes is no reason to search the lines after it.
        const void *lineEnd = std::memchr(region.data() + bracket, '\n', region.size() - bracket);
        const std::string_view line = region.substr(
            0, lineEnd ? static_cast<std::size_t>(static_cast<const char *>(lineEnd) - region.data()) : region.size());
        std::size_t pos = bracket + 1;
        std::u16string units;
        if (!ParseEscaped(line, pos, ']', units))
            return wanted; // not a key line that can name anything; only a wanted section could fail on it
        const std::string key = Lower(ToProgram(units));
        for (const Needle &needle : needles_) {
            if (key == needle.key)
                wanted = true;
            else if (key.size() > needle.key.size() && key.compare(0, needle.key.size(), needle.key) == 0 &&
                     key[needle.key.size()] == '\\')
                reg_.keys_.try_emplace(needle.key);
        }
        return wanted;
    }
};

std::filesystem::path Registry::DefaultFile() { return WinePrefix() / "system.reg"; }

Registry::Registry(Hive hive, std::vector<std::string> keys) : redirect_(hive == Hive::LocalMachine)
{
    for (const std::string &key : keys)
        wanted_.push_back(Lower(key));
}

Registry::Registry(const std::filesystem::path &file, Hive hive, std::vector<std::string> keys)
    : Registry(hive, std::move(keys))
{
    // Non-blocking, so that a pipe or device put in the file's place cannot hang the program; only
    // a regular file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    // Pieces of a size that stays in the processor's cache while they are searched.
    std::vector<char> buffer(256 * 1024);
    std::size_t filled = 0;
    Reader reader(*this);
    bool ok = true;
    for (;;) {
        if (filled == buffer.size()) {
            // A line longer than the buffer grows it, up to a bound: no registry line Wine writes
            // comes near it, so a longer one (or a file of no line breaks) is damage.
            if (buffer.size() >= MaxLineBytes) {
                ok = false;
                break;
            }
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        const std::size_t before = filled;
        filled += static_cast<std::size_t>(n);
        const void *newline = ::memrchr(buffer.data() + before, '\n', filled - before);
        if (!newline)
            continue;
        const std::size_t whole = static_cast<std::size_t>(static_cast<const char *>(newline) - buffer.data()) + 1;
        if (!reader.Lines(std::string_view(buffer.data(), whole))) {
            ok = false;
            break;
        }
        std::memmove(buffer.data(), buffer.data() + whole, filled - whole);
        filled -= whole;
    }
    ::close(fd);
    if (!ok || !reader.Finish(std::string_view(buffer.data(), filled)))
        Clear();
}

Registry Registry::FromText(std::string_view text, Hive hive, std::vector<std::string> keys)
{
    Registry registry(hive, std::move(keys));
    Reader reader(registry);
    const std::size_t last = text.rfind('\n');
    const std::size_t whole = last == std::string_view::npos ? 0 : last + 1;
    if (!reader.Lines(text.substr(0, whole)) || !reader.Finish(text.substr(whole)))
        registry.Clear();
    return registry;
}

void Registry::Clear()
{
    keys_.clear();
    win64_ = false;
}

std::string Registry::MapKey(std::string_view key) const
{
    std::string lower = Lower(key);
    if (!redirect_ || !win64_)
        return lower;
    // The 32-bit view of a 64-bit system: HKLM\Software\X is HKLM\Software\Wow6432Node\X.
    constexpr std::string_view software = "software";
    constexpr std::string_view wow = "software\\wow6432node";
    auto under = [&lower](std::string_view prefix) {
        return lower.compare(0, prefix.size(), prefix) == 0 &&
               (lower.size() == prefix.size() || lower[prefix.size()] == '\\');
    };
    if (!under(software) || under(wow))
        return lower;
    return std::string(wow) + lower.substr(software.size());
}

const Registry::Values *Registry::Find(std::string_view key) const
{
    const std::string mapped = MapKey(key);
    if (!wanted_.empty()) {
        bool listed = false;
        for (const std::string &wanted : wanted_)
            listed = listed || MapKey(wanted) == mapped;
        if (!listed)
            throw std::logic_error("the registry was not read for the key " + std::string(key));
    }
    auto it = keys_.find(mapped);
    return it == keys_.end() ? nullptr : &it->second;
}

bool Registry::KeyExists(std::string_view key) const { return Find(key) != nullptr; }

bool Registry::ValueExists(std::string_view key, std::string_view valueName) const
{
    const Values *values = Find(key);
    return values && values->count(Lower(valueName)) != 0;
}

std::optional<std::string> Registry::ReadString(std::string_view key, std::string_view valueName) const
{
    const Values *values = Find(key);
    if (!values)
        return std::nullopt;
    auto value = values->find(Lower(valueName));
    if (value == values->end())
        return std::nullopt;
    if (!value->second.isString)
        throw RegistryError("Invalid data type for '" + std::string(valueName) + "'");
    return value->second.text;
}

std::vector<std::filesystem::path> DefaultRegistryPrefixes() { return FindWinePrefixes(); }

struct RegistryView::Data {
    std::vector<std::filesystem::path> prefixes;
    Keys keys;
    std::vector<std::optional<Registry>> machine, user;

    // One prefix's own registry for the hive, read the first time it is asked for.
    const Registry &Of(Hive hive, std::size_t prefix)
    {
        const bool isMachine = hive == Hive::LocalMachine;
        std::optional<Registry> &registry = (isMachine ? machine : user).at(prefix);
        if (!registry)
            registry.emplace(prefixes[prefix] / (isMachine ? "system.reg" : "user.reg"), hive,
                             isMachine ? keys.machine : keys.user);
        return *registry;
    }
};

RegistryView::RegistryView(std::vector<std::filesystem::path> prefixes, Keys keys) : data_(std::make_unique<Data>())
{
    data_->prefixes = std::move(prefixes);
    data_->keys = std::move(keys);
    data_->machine.resize(data_->prefixes.size());
    data_->user.resize(data_->prefixes.size());
}

RegistryView::~RegistryView() = default;
RegistryView::RegistryView(RegistryView &&) noexcept = default;
RegistryView &RegistryView::operator=(RegistryView &&) noexcept = default;

const std::vector<std::filesystem::path> &RegistryView::Prefixes() const { return data_->prefixes; }

bool RegistryView::KeyExists(Hive hive, std::string_view key) const
{
    for (std::size_t i = 0; i < data_->prefixes.size(); ++i)
        if (data_->Of(hive, i).KeyExists(key))
            return true;
    return false;
}

std::optional<RegistryString> RegistryView::ReadString(Hive hive, std::string_view key,
                                                       std::string_view valueName) const
{
    for (std::size_t i = 0; i < data_->prefixes.size(); ++i) {
        const Registry &registry = data_->Of(hive, i);
        if (registry.ValueExists(key, valueName))
            return RegistryString{registry.ReadString(key, valueName).value_or(""), i};
    }
    return std::nullopt;
}

bool RegistryView::ValueExistsIn(Hive hive, std::size_t prefix, std::string_view key,
                                 std::string_view valueName) const
{
    return data_->Of(hive, prefix).ValueExists(key, valueName);
}

std::optional<std::string> RegistryView::ReadStringIn(Hive hive, std::size_t prefix, std::string_view key,
                                                      std::string_view valueName) const
{
    return data_->Of(hive, prefix).ReadString(key, valueName);
}

bool RegistryView::FolderExistsIn(std::size_t prefix, const std::string &path) const
{
    if (path.empty())
        return false;
    const std::filesystem::path chosen = SetDrivePrefix(data_->prefixes.at(prefix));
    std::error_code ec;
    const bool exists = std::filesystem::is_directory(ResolvePath(path), ec);
    SetDrivePrefix(chosen);
    return exists;
}

void UseDrivesOf(const std::filesystem::path &prefix) { SetDrivePrefix(prefix); }

} // namespace skinwell
