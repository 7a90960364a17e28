#include "aircraftcfg/FltsimRemoval.h"

#include <algorithm>

namespace skinwell {

namespace {

constexpr std::string_view kUiVariation = "ui_variation=";
constexpr std::string_view kFltsim = "[fltsim.";
constexpr std::string_view kTexture = "texture=";
constexpr std::size_t npos = std::string_view::npos;

// The characters from `from` up to the line end (CR or LF) or the text's end.
std::string_view RestOfLine(std::string_view text, std::size_t from)
{
    const std::size_t end = text.find_first_of("\r\n", from);
    return text.substr(from, (end == npos ? text.size() : end) - from);
}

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
    std::size_t at = configText.find(kUiVariation);
    while (at != npos) {
        const std::size_t from = at + kUiVariation.size();
        const std::size_t next = configText.find(kUiVariation, from);
        // A value runs to its line's CR, but never into the next "ui_variation=": a line packed with
        // keys would otherwise list the rest of itself once per key, and the list would grow with
        // the square of the line.
        const std::size_t end = std::min(configText.find('\r', from), next);
        values.emplace_back(configText.substr(from, (end == npos ? configText.size() : end) - from));
        at = next;
    }
    return values;
}

std::optional<RemovedSection> RemoveFltsimSection(std::string_view configText, int k)
{
    if (k < 0)
        return std::nullopt;

    // The k-th "ui_variation=" is the livery the user chose.
    std::size_t chosen = configText.find(kUiVariation);
    for (int i = 0; i < k && chosen != npos; ++i)
        chosen = configText.find(kUiVariation, chosen + kUiVariation.size());
    if (chosen == npos)
        return std::nullopt;

    // Its section begins at the nearest line above it that begins with "[fltsim."; any other
    // section header on the way means the occurrence belongs to no livery section.
    std::size_t header = LineStart(configText, chosen);
    for (;;) {
        if (configText[header] == '[') {
            if (configText.substr(header, kFltsim.size()) != kFltsim)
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

    RemovedSection removed;
    const std::size_t texture = configText.substr(0, sectionEnd).find(kTexture, header + 1);
    if (texture != npos)
        removed.textureValue = std::string(RestOfLine(configText, texture + kTexture.size()));
    removed.configText.reserve(configText.size() - (cutEnd - header));
    removed.configText.append(configText.substr(0, header));
    removed.configText.append(configText.substr(cutEnd));
    return removed;
}

std::string RenumberFltsimSections(std::string_view configText)
{
    std::string text;
    text.reserve(configText.size() + 16);
    std::size_t copied = 0;
    std::size_t n = 0;
    for (std::size_t at = configText.find(kFltsim); at != npos; at = configText.find(kFltsim, copied), ++n) {
        const std::size_t numberStart = at + kFltsim.size();
        // The old number runs to the "]" on the same line. Without one, or with another "[" on
        // the way, the occurrence keeps its text (and its place in the count), so no line is
        // joined to it and no header swallowed.
        const std::size_t close = configText.find_first_of("][\r\n", numberStart);
        if (close == npos || configText[close] != ']') {
            text.append(configText.substr(copied, numberStart - copied));
            copied = numberStart;
            continue;
        }
        text.append(configText.substr(copied, numberStart - copied));
        text.append(std::to_string(n));
        copied = close; // the "]" itself is copied with what follows
    }
    text.append(configText.substr(copied));
    return text;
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

} // namespace skinwell
