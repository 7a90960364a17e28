// Removing a livery's section from an arbitrary aircraft.cfg text (as LoadTextFile gives it).
// Headers and keys are matched as the simulators match them: "[fltsim." in any letter case, a
// livery entry is "ui_variation" in any case with blanks or tabs before its "=", the texture is
// the value of the first key line whose key is "texture" in any case, trimmed and unquoted.
//
// 1. For every list position k: the text outside the cut is unchanged, and no line of the chosen
//    section that holds something (not empty, not blanks alone, not a "//" or ";" comment)
//    survives. The cut is one piece: it begins at a line that begins with "[fltsim.", holds the
//    k-th entry, has no other line beginning with "[", and ends with the section's last
//    line that holds something and at most one empty line; the comments and blank lines after
//    that stay. The texture value is read from the cut's lines. Nothing is removed (nullopt) only
//    when there is no k-th entry or it lies in no [fltsim. section: above every header, under
//    another header, or in the comments after its section's last line. Renumbered, what is left
//    has no two headers with one number. For a text in the vendor's spelling every result is
//    exactly what it was before the simulators' rules.
// 2. Installing a well-formed descriptor and removing it again gives the old text back, plus the
//    one empty line that insertion puts in front of the section and removal does not take away,
//    where nothing that holds something follows the insertion point before the next header.
//
// Input: the cfg text, optionally followed by a NUL and lines that become the descriptor's
// texture, ui_variation and description values and further key lines.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../tests/support/FltsimBefore.h"
#include "FuzzCheck.h"
#include "ProfileRules.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct Entry {
    std::size_t key, value; // where "ui_variation" begins; right after its "="
};

// The livery entries, found a character at a time.
std::vector<Entry> UiEntries(std::string_view text)
{
    std::vector<Entry> entries;
    for (std::size_t at = fuzz::FindNoCase(text, "ui_variation"); at != npos;) {
        std::size_t equals = at + 12;
        while (equals < text.size() && (text[equals] == ' ' || text[equals] == '\t'))
            ++equals;
        if (equals < text.size() && text[equals] == '=') {
            entries.push_back({at, equals + 1});
            at = fuzz::FindNoCase(text, "ui_variation", equals + 1);
        } else {
            at = fuzz::FindNoCase(text, "ui_variation", at + 1);
        }
    }
    return entries;
}

bool LineStart(std::string_view text, std::size_t at) { return at == 0 || text[at - 1] == '\n'; }

// The start of the line after the one that begins at `at`, or the text's end.
std::size_t NextLine(std::string_view text, std::size_t at)
{
    const std::size_t lf = text.find('\n', at);
    return lf == npos ? text.size() : lf + 1;
}

// The line that begins at `at`, without its CR LF (or LF).
std::string_view Line(std::string_view text, std::size_t at)
{
    std::string_view line = text.substr(at, NextLine(text, at) - at);
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// Not empty, not blanks alone, not a comment.
bool HoldsSomething(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return !line.empty() && !line.starts_with("//") && !line.starts_with(";");
}

// Whether the lines from `at` up to the next line beginning with "[" (or the end) all hold nothing.
bool NothingBeforeNextHeader(std::string_view text, std::size_t at)
{
    for (; at < text.size() && text[at] != '['; at = NextLine(text, at))
        if (HoldsSomething(Line(text, at)))
            return false;
    return true;
}

// Whether the occurrence at ui lies in a [fltsim. section: the nearest line at or above it that
// begins with "[" begins with "[fltsim.", and a line that holds something follows it (or is its own).
bool InFltsimSection(std::string_view text, std::size_t ui)
{
    std::size_t line = ui;
    while (!LineStart(text, line))
        --line;
    std::size_t header = npos;
    for (std::size_t at = 0; at <= line; at = NextLine(text, at))
        if (text[at] == '[')
            header = at;
    if (header == npos || !fuzz::NameAt(text, header, "[fltsim."))
        return false;
    return header == line || !NothingBeforeNextHeader(text, line);
}

// Whether text[from, to) is a section cut as described above, for the occurrence at ui.
bool IsSectionCut(std::string_view text, std::size_t from, std::size_t to, Entry ui, std::string_view texture)
{
    const std::string_view cut = text.substr(from, to - from);
    if (!LineStart(text, from) || !fuzz::NameAt(cut, 0, "[fltsim.") || (to != text.size() && !LineStart(text, to)))
        return false;
    if (ui.key < from || ui.value > to)
        return false;
    // The section's lines: every one but the first begins with something other than "[".
    std::size_t sectionEnd = NextLine(cut, 0);
    for (std::size_t at = sectionEnd; at < cut.size(); at = NextLine(cut, at)) {
        if (cut[at] == '[')
            return false;
        if (HoldsSomething(Line(cut, at)))
            sectionEnd = NextLine(cut, at);
    }
    // After its last line that holds something, at most the one empty line (CR LF alone).
    if (sectionEnd != cut.size() && cut.substr(sectionEnd) != "\r\n")
        return false;
    // Nothing of the section stays behind the cut.
    if (!NothingBeforeNextHeader(text, to))
        return false;
    // The first key line after the header whose key is "texture".
    for (std::size_t at = NextLine(cut, 0); at < sectionEnd; at = NextLine(cut, at)) {
        const std::string_view line = Line(cut, at);
        const std::size_t equals = line.find('=');
        const std::string_view key = fuzz::Trimmed(line.substr(0, equals));
        if (equals != npos && key.size() == 7 && fuzz::NameAt(key, 0, "texture"))
            return fuzz::Unquoted(line.substr(equals + 1)) == texture;
    }
    return texture.empty();
}

void CheckEveryPosition(const std::string &text)
{
    const std::vector<Entry> ui = UiEntries(text);
    const bool vendor = before::VendorSpelt(text, false);
    const int last = static_cast<int>(std::min<std::size_t>(ui.size(), 200));
    for (int k = -1; k <= last; ++k) {
        const std::optional<RemovedSection> removed = RemoveFltsimSection(text, k);
        if (vendor) {
            const std::optional<RemovedSection> then = before::RemoveFltsimSection(text, k);
            FUZZ_CHECK(removed.has_value() == then.has_value());
            FUZZ_CHECK(!removed || (removed->configText == then->configText && removed->textureValue == then->textureValue));
        }
        if (k < 0 || k >= static_cast<int>(ui.size())) {
            FUZZ_CHECK(!removed);
            continue;
        }
        const Entry chosen = ui[static_cast<std::size_t>(k)];
        FUZZ_CHECK(removed.has_value() == InFltsimSection(text, chosen.key));
        if (!removed)
            continue;
        const std::string &out = removed->configText;
        FUZZ_CHECK(out.size() < text.size());
        const std::size_t cutSize = text.size() - out.size();
        std::size_t prefix = 0;
        while (prefix < out.size() && out[prefix] == text[prefix])
            ++prefix;
        std::size_t suffix = 0;
        while (suffix < out.size() && out[out.size() - 1 - suffix] == text[text.size() - 1 - suffix])
            ++suffix;
        FUZZ_CHECK(prefix + suffix >= out.size()); // one contiguous cut, the rest untouched
        bool found = false;
        for (std::size_t from = out.size() - suffix; from <= prefix && !found; ++from)
            found = IsSectionCut(text, from, from + cutSize, chosen, removed->textureValue);
        FUZZ_CHECK(found);
        FUZZ_CHECK(fuzz::NoRepeatedNumber(RenumberFltsimSections(out)));
    }
}

std::string ValueLine(std::string_view line)
{
    for (std::string_view key : {"[fltsim.", "[general]", "ui_variation", "texture", "description="})
        if (fuzz::FindNoCase(line, key) != npos)
            return {};
    if (line.starts_with('['))
        return {};
    return std::string(line);
}

void CheckInstallThenRemove(const std::string &config, std::string_view material)
{
    std::vector<std::string> lines;
    const std::string decoded = DecodeTextBytes(material);
    for (std::size_t at = 0; at < decoded.size();) {
        const std::size_t end = decoded.find("\r\n", at);
        lines.push_back(ValueLine(std::string_view(decoded).substr(at, end - at)));
        at = end + 2;
    }
    auto take = [&](std::size_t i, const char *fallback) { return i < lines.size() ? lines[i] : std::string(fallback); };
    const std::string texture = take(0, "Fuzz"), variation = take(1, "Fuzz scheme"), description = take(2, "Fuzz livery");
    std::string descriptor = "[fltsim.xx]\r\ntitle=Fuzz\r\n";
    for (std::size_t i = 3; i < lines.size(); ++i)
        descriptor += lines[i] + "\r\n";
    descriptor += "texture=" + texture + "\r\nui_variation=" + variation + "\r\ndescription=" + description + "\r\n";

    const InsertedSection inserted = InsertFltsimSection(config, descriptor);
    const std::size_t general = fuzz::FindNoCase(config, "[general]");
    const std::size_t at = (general == std::string::npos || general < 2) ? 0 : general - 2;
    const int k = static_cast<int>(UiEntries(std::string_view(inserted.configText).substr(0, at + 4)).size());

    const std::optional<RemovedSection> removed = RemoveFltsimSection(inserted.configText, k);
    FUZZ_CHECK(removed);
    FUZZ_CHECK(removed->textureValue == fuzz::Unquoted(texture));
    // Lines that hold something between the insertion point and the next header become part of the
    // new section (as they would of any section above them), and go with it.
    FUZZ_CHECK(removed->configText.starts_with(config.substr(0, at) + "\r\n\r\n"));
    if (!NothingBeforeNextHeader(std::string_view(config).substr(at), 0))
        return;
    const bool emptyLineFollows = config.compare(at, 2, "\r\n") == 0;
    const std::string expected =
        config.substr(0, at) + "\r\n\r\n" + config.substr(emptyLineFollows ? at + 2 : at);
    FUZZ_CHECK(removed->configText == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view input = fuzz::AsText(data, size);
    const std::size_t nul = input.find('\0');
    const std::string config = DecodeTextBytes(input.substr(0, nul));
    CheckEveryPosition(config);
    CheckInstallThenRemove(config, nul == std::string_view::npos ? std::string_view("") : input.substr(nul + 1));
    return 0;
}
