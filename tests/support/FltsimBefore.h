#pragma once
// The aircraft.cfg functions as they were before aircraft.cfg was read with the simulators' rules
// (exact spellings only: "[fltsim.", "[General]", "ui_variation=", "texture="), kept word for word
// so that tests and fuzz targets can check that a file in the vendor's spelling still gives every
// result byte for byte as before; and what "the vendor's spelling" is, as VendorSpelt says.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"

namespace skinwell::before {

namespace removal {

constexpr std::string_view kUiVariation = "ui_variation=";
constexpr std::string_view kFltsim = "[fltsim.";
constexpr std::string_view kTexture = "texture=";
constexpr std::size_t npos = std::string_view::npos;

// The characters from `from` up to the line end (CR or LF) or the text's end.
inline std::string_view RestOfLine(std::string_view text, std::size_t from)
{
    const std::size_t end = text.find_first_of("\r\n", from);
    return text.substr(from, (end == npos ? text.size() : end) - from);
}

// The start of the line holding position `at`.
inline std::size_t LineStart(std::string_view text, std::size_t at)
{
    if (at == 0)
        return 0;
    const std::size_t lf = text.rfind('\n', at - 1);
    return lf == npos ? 0 : lf + 1;
}

// The position right after the line holding `at` (after its LF), or the text's end.
inline std::size_t NextLineStart(std::string_view text, std::size_t at)
{
    const std::size_t lf = text.find('\n', at);
    return lf == npos ? text.size() : lf + 1;
}

// The line from `from` to `next` (the start of the line after it) without its line end.
inline std::string_view LineText(std::string_view text, std::size_t from, std::size_t next)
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
inline bool HoldsSomething(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == npos)
        return false;
    const std::string_view rest = line.substr(first);
    return !rest.starts_with("//") && !rest.starts_with(';');
}


inline std::vector<std::string> ListUiVariations(std::string_view configText)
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

inline std::optional<RemovedSection> RemoveFltsimSection(std::string_view configText, int k)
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

inline std::string RenumberFltsimSections(std::string_view configText)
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

} // namespace removal

namespace section {
constexpr std::string_view kFltsim = "[fltsim.";
constexpr std::string_view kGeneral = "[General]";
constexpr std::string_view kBlockStart = "\r\n\r\n";

inline std::size_t CountFltsimSections(std::string_view configText)
{
    std::size_t count = 0;
    for (std::size_t at = configText.find(kFltsim); at != std::string_view::npos;
         at = configText.find(kFltsim, at + kFltsim.size()))
        ++count;
    return count;
}

inline InsertedSection InsertFltsimSection(std::string_view configText, std::string_view descriptor)
{
    InsertedSection result;

    // The placeholder is characters 9 and 10 (indexes 8 and 9), as far as the descriptor has
    // them; the number goes where they stood, or at the end of a shorter descriptor.
    const std::string number = std::to_string(CountFltsimSections(configText));
    const std::size_t headLength = descriptor.size() < 8 ? descriptor.size() : 8;
    const std::size_t tailStart = descriptor.size() < 10 ? descriptor.size() : 10;
    std::string &numbered = result.numberedDescriptor;
    numbered.reserve(descriptor.size() + number.size());
    numbered.append(descriptor.substr(0, headLength));
    numbered.append(number);
    numbered.append(descriptor.substr(tailStart));

    // The block goes in front of the two characters before the first "[General]" (as a rule the
    // CR LF ending the line above); with no "[General]", or one among the first three
    // characters, in front of the whole text.
    const std::size_t general = configText.find(kGeneral);
    const std::size_t insertAt = (general == std::string_view::npos || general < 2) ? 0 : general - 2;

    std::string &text = result.configText;
    text.reserve(configText.size() + kBlockStart.size() + numbered.size());
    text.append(configText.substr(0, insertAt));
    text.append(kBlockStart);
    text.append(numbered);
    text.append(configText.substr(insertAt));
    return result;
}

} // namespace section

using removal::ListUiVariations;
using removal::RemoveFltsimSection;
using removal::RenumberFltsimSections;
using section::CountFltsimSections;
using section::InsertFltsimSection;

// Whether a text is spelt as the vendor writes aircraft.cfg, so that the functions above and the
// program's give the same results on it: every "[fltsim.", "[general]", "ui_variation" and
// "texture" of any letter case is spelt exactly so ("[General]" with its capital); every
// "ui_variation" is followed by "=" directly and every "texture" is "texture=" at a line's start;
// their values (up to the line end, or the next "ui_variation=") have no blank or tab at either
// end and are not in double quotes; and every line ends with CR LF, no CR or LF standing alone. With `numbered`, the n-th "[fltsim." is also followed by n
// in decimal and "]" (sections numbered 0 to n-1), which insertion relies on.
inline bool VendorSpelt(std::string_view text, bool numbered)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto occursAt = [&](std::size_t at, std::string_view name) {
        if (text.size() - at < name.size())
            return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (lower(text[at + i]) != name[i])
                return false;
        return true;
    };
    auto cleanValue = [&](std::size_t from) {
        const std::size_t cr = text.find('\r', from);
        const std::size_t next = text.find("ui_variation=", from);
        const std::size_t end = std::min({cr, next, text.size()});
        const std::string_view value = text.substr(from, end - from);
        if (value.find('\n') != std::string_view::npos)
            return false;
        if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t'))
            return false;
        return !(value.size() >= 2 && value.front() == '"' && value.back() == '"');
    };
    // Lines as LoadTextFile gives them: CR LF ends each, and no CR or LF stands alone.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))
            return false;
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r'))
            return false;
    }
    std::size_t sections = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (occursAt(at, "[fltsim.")) {
            if (text.substr(at, 8) != "[fltsim.")
                return false;
            if (numbered && text.substr(at + 8).substr(0, std::to_string(sections).size() + 1) !=
                                std::to_string(sections) + "]")
                return false;
            ++sections;
        } else if (occursAt(at, "[general]")) {
            if (text.substr(at, 9) != "[General]")
                return false;
        } else if (occursAt(at, "ui_variation")) {
            if (text.substr(at, 13) != "ui_variation=" || !cleanValue(at + 13))
                return false;
        } else if (occursAt(at, "texture")) {
            if (text.substr(at, 8) != "texture=" || (at != 0 && text[at - 1] != '\n') || !cleanValue(at + 8))
                return false;
        }
    }
    return true;
}

} // namespace skinwell::before
