// Removing a livery's section from an arbitrary aircraft.cfg text (as LoadTextFile gives it).
//
// 1. For every list position k: either nothing is removed (nullopt) or the result is the old text
//    with one cut taken out, and that cut is the section's own lines: it starts at a line that
//    begins with "[fltsim.", holds the k-th "ui_variation=", no other of its lines begins with
//    "[", its first "texture=" comes before its first "description=", and it ends with that
//    description line, or with it and one empty line.
// 2. Installing a well-formed descriptor and removing it again gives the old text back, plus the
//    one empty line that insertion puts in front of the section and removal does not take away.
//
// Input: the cfg text, optionally followed by a NUL and lines that become the descriptor's
// texture, ui_variation and description values and further key lines.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

constexpr std::string_view UiKey = "ui_variation=";

std::vector<std::size_t> UiPositions(std::string_view text)
{
    std::vector<std::size_t> positions;
    for (std::size_t at = text.find(UiKey); at != std::string_view::npos; at = text.find(UiKey, at + UiKey.size()))
        positions.push_back(at);
    return positions;
}

bool LineStart(std::string_view text, std::size_t at) { return at == 0 || text[at - 1] == '\n'; }

// Whether text[from, to) is a section cut as described above, for the occurrence at ui.
bool IsSectionCut(std::string_view text, std::size_t from, std::size_t to, std::size_t ui, std::string_view texture)
{
    const std::string_view cut = text.substr(from, to - from);
    if (!LineStart(text, from) || !cut.starts_with("[fltsim."))
        return false;
    if (ui < from || ui + UiKey.size() > to)
        return false;
    if (to != text.size() && text[to - 1] != '\n')
        return false;
    for (std::size_t i = 1; i < cut.size(); ++i)
        if (cut[i - 1] == '\n' && cut[i] == '[')
            return false;
    const std::size_t tex = cut.find("texture=", 1);
    const std::size_t desc = cut.find("description=", 1);
    if (tex == std::string_view::npos || desc == std::string_view::npos || desc < tex)
        return false;
    const std::size_t texEnd = cut.find('\r', tex);
    if (cut.substr(tex + 8, texEnd == std::string_view::npos ? std::string_view::npos : texEnd - tex - 8) != texture)
        return false;
    // After the description line's end, at most one empty line.
    const std::size_t descEnd = cut.find("\r\n", desc);
    if (descEnd == std::string_view::npos)
        return to == text.size();
    const std::string_view rest = cut.substr(descEnd + 2);
    return rest.empty() || rest == "\r\n";
}

void CheckEveryPosition(const std::string &text)
{
    const std::vector<std::size_t> ui = UiPositions(text);
    const int last = static_cast<int>(std::min<std::size_t>(ui.size(), 200));
    for (int k = -1; k <= last; ++k) {
        const std::optional<RemovedSection> removed = RemoveFltsimSection(text, k);
        if (k < 0 || k >= static_cast<int>(ui.size())) {
            FUZZ_CHECK(!removed);
            continue;
        }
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
            found = IsSectionCut(text, from, from + cutSize, ui[static_cast<std::size_t>(k)], removed->textureValue);
        FUZZ_CHECK(found);
    }
}

std::string ValueLine(std::string_view line)
{
    for (std::string_view key : {"[fltsim.", "[General]", "ui_variation=", "texture=", "description="})
        if (line.find(key) != std::string_view::npos)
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
    const std::size_t general = config.find("[General]");
    const std::size_t at = (general == std::string::npos || general < 2) ? 0 : general - 2;
    const int k = static_cast<int>(UiPositions(std::string_view(inserted.configText).substr(0, at + 4)).size());

    const std::optional<RemovedSection> removed = RemoveFltsimSection(inserted.configText, k);
    FUZZ_CHECK(removed);
    FUZZ_CHECK(removed->textureValue == texture);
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
