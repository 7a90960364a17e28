#include "aircraftcfg/FltsimRemoval.h"

#include <cstring>

#include "aircraftcfg/ProfileText.h"
#include "platform/WinPath.h"

namespace skinwell {

namespace {

constexpr std::string_view kFltsim = "[fltsim.";
constexpr std::string_view kTexture = "texture";
constexpr std::size_t npos = std::string_view::npos;

// The start of the line holding position `at`.
std::size_t LineStart(std::string_view text, std::size_t at)
{
    if (at == 0)
        return 0;
    const std::size_t lf = text.rfind('\n', at - 1);
    return lf == npos ? 0 : lf + 1;
}

// The position right after the line holding `at` (after its LF), or the text's end.
std::size_t NextLineStart(std::string_view text, std::size_t at)
{
    const std::size_t lf = text.find('\n', at);
    return lf == npos ? text.size() : lf + 1;
}

// The line from `from` to `next` (the start of the line after it) without its line end.
std::string_view LineText(std::string_view text, std::size_t from, std::size_t next)
{
    std::string_view line = text.substr(from, next - from);
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// Whether a line holds something: it is not empty, not blanks alone, and not a comment ("//" or
// ";" as its first characters after any blanks).
bool HoldsSomething(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == npos)
        return false;
    const std::string_view rest = line.substr(first);
    return !rest.starts_with("//") && !rest.starts_with(';');
}

} // namespace

std::vector<std::string> ListUiVariations(std::string_view configText)
{
    std::vector<std::string> values;
    profile::UiEntry entry = profile::FindUiEntry(configText);
    while (entry.key != npos) {
        const profile::UiEntry next = profile::FindUiEntry(configText, entry.value);
        values.emplace_back(profile::UiEntryValue(configText, entry, next));
        entry = next;
    }
    return values;
}

std::optional<std::string_view> UiVariationAt(std::string_view configText, int k)
{
    if (k < 0)
        return std::nullopt;
    profile::UiEntry entry = profile::FindUiEntry(configText);
    for (int i = 0; i < k && entry.key != npos; ++i)
        entry = profile::FindUiEntry(configText, entry.value);
    if (entry.key == npos)
        return std::nullopt;
    return profile::UiEntryValue(configText, entry, profile::FindUiEntry(configText, entry.value));
}

namespace {

// Where the cut of RemoveFltsimSection lies, and the section's texture value.
struct SectionCut {
    std::size_t from = 0, to = 0;
    std::string textureValue;
};

std::optional<SectionCut> FindSectionCut(std::string_view configText, int k)
{
    if (k < 0)
        return std::nullopt;

    // The k-th entry is the livery the user chose.
    profile::UiEntry chosenEntry = profile::FindUiEntry(configText);
    for (int i = 0; i < k && chosenEntry.key != npos; ++i)
        chosenEntry = profile::FindUiEntry(configText, chosenEntry.value);
    const std::size_t chosen = chosenEntry.key;
    if (chosen == npos)
        return std::nullopt;

    // Its section begins at the nearest line above it that begins with "[fltsim."; any other
    // section header on the way means the entry belongs to no livery section.
    std::size_t header = LineStart(configText, chosen);
    for (;;) {
        if (configText[header] == '[') {
            if (!profile::HasNameAt(configText, header, kFltsim))
                return std::nullopt;
            break;
        }
        if (header == 0)
            return std::nullopt;
        header = LineStart(configText, header - 1);
    }

    // The section's lines run up to the next line that begins with "[".
    const std::size_t headerEnd = NextLineStart(configText, header);
    const std::size_t nextHeader = configText.find("\n[", headerEnd - 1);
    const std::size_t limit = nextHeader == npos ? configText.size() : nextHeader + 1;

    // Keys may follow "description=" in any number and order, so the section ends with its last
    // line that holds something. Comments and empty lines after that line are left in place: a
    // comment standing there introduces what follows (a repainter's note above the next section).
    std::size_t sectionEnd = headerEnd;
    for (std::size_t line = headerEnd; line < limit;) {
        const std::size_t next = NextLineStart(configText, line);
        if (HoldsSomething(LineText(configText, line, next)))
            sectionEnd = next;
        line = next;
    }
    // A chosen entry in those comments would outlive the cut; it belongs to no livery section.
    if (chosen >= sectionEnd)
        return std::nullopt;

    // The cut: the section and the one empty line (CR LF alone) after it, if there is one.
    std::size_t cutEnd = sectionEnd;
    if (configText.substr(cutEnd, 2) == "\r\n")
        cutEnd += 2;

    SectionCut cut{header, cutEnd, {}};
    for (std::size_t line = headerEnd; line < sectionEnd;) {
        const std::size_t next = NextLineStart(configText, line);
        const profile::KeyValue texture = profile::LineKeyValue(LineText(configText, line, next), kTexture);
        if (texture.found) {
            cut.textureValue = std::string(texture.value);
            break;
        }
        line = next;
    }
    return cut;
}

} // namespace

std::optional<RemovedSection> RemoveFltsimSection(std::string_view configText, int k)
{
    std::optional<SectionCut> cut = FindSectionCut(configText, k);
    if (!cut)
        return std::nullopt;
    RemovedSection removed;
    removed.textureValue = std::move(cut->textureValue);
    removed.configText.reserve(configText.size() - (cut->to - cut->from));
    removed.configText.append(configText.substr(0, cut->from));
    removed.configText.append(configText.substr(cut->to));
    return removed;
}

std::optional<RemovedSection> RemoveFltsimSection(std::string &&configText, int k)
{
    std::optional<SectionCut> cut = FindSectionCut(configText, k);
    if (!cut)
        return std::nullopt;
    configText.erase(cut->from, cut->to - cut->from);
    return RemovedSection{std::move(configText), std::move(cut->textureValue)};
}

namespace {

// Where the old number of the occurrence at `at` ends: its "]" on the same line, or npos when a
// line end, another "[" or the text's end comes first. Such an occurrence keeps its text (and its
// place in the count), so no line is joined to it and no header swallowed.
std::size_t NumberClose(std::string_view text, std::size_t at)
{
    const std::size_t close = text.find_first_of("][\r\n", at + kFltsim.size());
    return close != npos && text[close] == ']' ? close : npos;
}

// Renumbers text from `from` on, appending to out, the first occurrence found getting number n.
void RenumberInto(std::string_view text, std::size_t from, std::size_t n, std::string &out)
{
    std::size_t copied = from;
    for (std::size_t at = profile::FindBracketName(text, kFltsim, from); at != npos;
         at = profile::FindBracketName(text, kFltsim, copied), ++n) {
        const std::size_t numberStart = at + kFltsim.size();
        const std::size_t close = NumberClose(text, at);
        out.append(text.substr(copied, numberStart - copied));
        copied = numberStart;
        if (close == npos)
            continue;
        out.append(std::to_string(n));
        copied = close; // the "]" itself is copied with what follows
    }
    out.append(text.substr(copied));
}

// The decimal digits of n into buffer (room for 20), giving how many.
std::size_t Digits(std::size_t n, char *buffer)
{
    char reversed[20];
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = reversed[count - 1 - i];
    return count;
}

} // namespace

std::string RenumberFltsimSections(std::string_view configText)
{
    std::string text;
    text.reserve(configText.size() + 16);
    RenumberInto(configText, 0, 0, text);
    return text;
}

std::string RenumberFltsimSections(std::string &&configText)
{
    // The text is moved down over itself as the numbers shrink; what is written never reaches
    // the part still to be read. A number that would grow ends that, and the rest is built anew.
    std::string &text = configText;
    char *data = text.data();
    std::size_t write = 0, read = 0, n = 0;
    for (std::size_t at = profile::FindBracketName(text, kFltsim); at != npos;
         at = profile::FindBracketName(text, kFltsim, read), ++n) {
        const std::size_t numberStart = at + kFltsim.size();
        const std::size_t close = NumberClose(text, at);
        char digits[20];
        const std::size_t length = close == npos ? 0 : Digits(n, digits);
        if (close != npos && write + (numberStart - read) + length > close) {
            std::string out;
            out.reserve(text.size() + 16);
            out.append(data, write);
            RenumberInto(text, read, n, out);
            return out;
        }
        if (write != read) // as long as no number has shrunk, nothing moves
            std::memmove(data + write, data + read, numberStart - read);
        write += numberStart - read;
        read = numberStart;
        if (close == npos)
            continue;
        std::memcpy(data + write, digits, length);
        write += length;
        read = close;
    }
    if (write != read)
        std::memmove(data + write, data + read, text.size() - read);
    text.resize(write + (text.size() - read));
    return std::move(text);
}

bool IsOwnTextureFolderValue(std::string_view textureValue)
{
    bool onlyDotsAndBlanks = true;
    for (const char c : textureValue) {
        // Separators would leave the product folder; control characters (a NUL above all) cannot
        // stand in a Windows name and would cut the path short, at the aircraft's "texture" folder.
        if (c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20)
            return false;
        if (c != '.' && c != ' ')
            onlyDotsAndBlanks = false;
    }
    return !textureValue.empty() && !onlyDotsAndBlanks;
}

namespace {

// What of a texture value names its folder ("texture." + value): Windows drops a name's trailing
// dots and blanks.
std::string_view FolderPartOf(std::string_view textureValue)
{
    while (!textureValue.empty() && (textureValue.back() == '.' || textureValue.back() == ' '))
        textureValue.remove_suffix(1);
    return textureValue;
}

} // namespace

std::optional<std::string> SectionUsingTextureFolder(std::string_view configText, std::string_view textureValue)
{
    const std::string_view wanted = FolderPartOf(textureValue);
    std::string_view header;
    bool inLivery = false; // within a livery section whose texture line has not come yet
    for (std::size_t line = 0; line < configText.size();) {
        const std::size_t next = NextLineStart(configText, line);
        const std::string_view text = LineText(configText, line, next);
        if (!text.empty() && text.front() == '[') {
            inLivery = profile::HasNameAt(text, 0, kFltsim);
            const std::size_t close = text.find(']');
            header = close == npos ? text : text.substr(0, close + 1);
        } else if (inLivery) {
            // Only a line that begins with "texture" can be the texture line; the others are
            // passed over without looking for their "=".
            std::size_t first = 0;
            while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
                ++first;
            if (profile::HasNameAt(text, first, kTexture)) {
                const profile::KeyValue texture = profile::LineKeyValue(text, kTexture);
                if (texture.found) {
                    if (NamesEqualNoCase(FolderPartOf(texture.value), wanted))
                        return std::string(header);
                    inLivery = false; // a section's first texture line is the one the simulator reads
                }
            }
        }
        line = next;
    }
    return std::nullopt;
}

} // namespace skinwell
