#include "aircraftcfg/ProfileText.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skinwell::profile {

namespace {

constexpr std::string_view kUiVariation = "ui_variation";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether "ui_v" stands at `at` in any letter case (OR-ing 0x20 lower-cases exactly the letters
// U, I and V among all bytes that could become u, i or v).
bool UiVAt(const unsigned char *p)
{
    return (p[0] | 0x20) == 'u' && (p[1] | 0x20) == 'i' && p[2] == '_' && (p[3] | 0x20) == 'v';
}

// The first position at or after `from` where "ui_v" stands in any letter case, or npos: the
// start of every livery entry, and rare otherwise. Every line of an aircraft.cfg holds keys with
// "_", so the search tests sixteen positions at a time rather than stopping at each "_".
std::size_t FindUiV(std::string_view text, std::size_t from)
{
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    if (size < 4)
        return npos;
    const std::size_t last = size - 4; // the last position where "ui_v" fits
    std::size_t at = from;
#if defined(__SSE2__)
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i u = _mm_set1_epi8('u'), i = _mm_set1_epi8('i'), underscore = _mm_set1_epi8('_'),
                  v = _mm_set1_epi8('v');
    for (; at + 16 <= last + 1; at += 16) {
        auto load = [&](std::size_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at + offset));
        };
        const __m128i found =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(load(0), caseBit), u),
                                        _mm_cmpeq_epi8(_mm_or_si128(load(1), caseBit), i)),
                          _mm_and_si128(_mm_cmpeq_epi8(load(2), underscore),
                                        _mm_cmpeq_epi8(_mm_or_si128(load(3), caseBit), v)));
        if (const int mask = _mm_movemask_epi8(found))
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; at <= last; ++at)
        if (UiVAt(data + at))
            return at;
    return npos;
}

} // namespace

bool HasNameAt(std::string_view text, std::size_t at, std::string_view lowerName)
{
    if (at > text.size() || text.size() - at < lowerName.size())
        return false;
    for (std::size_t i = 0; i < lowerName.size(); ++i)
        if (LowerAscii(text[at + i]) != lowerName[i])
            return false;
    return true;
}

std::size_t FindBracketName(std::string_view text, std::string_view lowerName, std::size_t from)
{
    const char *data = text.data();
    while (from < text.size()) {
        const void *bracket = std::memchr(data + from, '[', text.size() - from);
        if (!bracket)
            return npos;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char *>(bracket) - data);
        if (HasNameAt(text, at, lowerName))
            return at;
        from = at + 1;
    }
    return npos;
}

UiEntry FindUiEntry(std::string_view text, std::size_t from)
{
    for (std::size_t key = FindUiV(text, from); key != npos; key = FindUiV(text, key + 1)) {
        if (HasNameAt(text, key, kUiVariation)) {
            std::size_t equals = key + kUiVariation.size();
            while (equals < text.size() && IsBlank(text[equals]))
                ++equals;
            if (equals < text.size() && text[equals] == '=')
                return {key, equals + 1};
        }
    }
    return {};
}

std::string_view UiEntryValue(std::string_view text, const UiEntry &entry, const UiEntry &next)
{
    // A value never runs into the next entry: a line packed with entries would otherwise list the
    // rest of itself once per entry, and the list would grow with the square of the line.
    const std::size_t stop = next.key == npos ? text.size() : next.key;
    std::size_t end = entry.value;
    while (end < stop && text[end] != '\r' && text[end] != '\n')
        ++end;
    return ProfileValue(text.substr(entry.value, end - entry.value));
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view ProfileValue(std::string_view raw)
{
    std::string_view value = TrimBlanks(raw);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

KeyValue LineKeyValue(std::string_view line, std::string_view lowerKey)
{
    const std::size_t equals = line.find('=');
    if (equals == npos)
        return {};
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    if (key.size() != lowerKey.size() || !HasNameAt(key, 0, lowerKey))
        return {};
    return {true, ProfileValue(line.substr(equals + 1))};
}

KeyValue FirstKeyValue(std::string_view text, std::string_view lowerKey)
{
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t lf = text.find('\n', line);
        const std::size_t next = lf == npos ? text.size() : lf + 1;
        std::string_view lineText = text.substr(line, (lf == npos ? text.size() : lf) - line);
        if (lineText.ends_with('\r'))
            lineText.remove_suffix(1);
        if (const KeyValue found = LineKeyValue(lineText, lowerKey); found.found)
            return found;
        line = next;
    }
    return {};
}

} // namespace skinwell::profile
