// Listing the liveries of an arbitrary aircraft.cfg text: one value per livery entry ("ui_variation"
// in any letter case, blanks or tabs, "="; the next search starts after that "="), each value the
// text after the "=" up to the line end or the next entry, trimmed of blanks and tabs and of one
// pair of enclosing double quotes, so all values together are never longer than the text. For a
// text in the vendor's spelling the list is exactly what it was before those rules.
#include <algorithm>

#include "../tests/support/FltsimBefore.h"
#include "FuzzCheck.h"
#include "ProfileRules.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct Entry {
    std::size_t key = npos, value = npos;
};

// The first entry whose name begins at or after `from`, a character at a time.
Entry NextEntry(std::string_view text, std::size_t from)
{
    for (std::size_t at = fuzz::FindNoCase(text, "ui_variation", from); at != npos;
         at = fuzz::FindNoCase(text, "ui_variation", at + 1)) {
        std::size_t equals = at + 12;
        while (equals < text.size() && (text[equals] == ' ' || text[equals] == '\t'))
            ++equals;
        if (equals < text.size() && text[equals] == '=')
            return {at, equals + 1};
    }
    return {};
}

void Check(std::string_view text)
{
    const std::vector<std::string> values = ListUiVariations(text);
    std::size_t listed = 0;
    Entry entry = NextEntry(text, 0);
    for (const std::string &value : values) {
        FUZZ_CHECK(entry.key != npos);
        const Entry next = NextEntry(text, entry.value);
        const std::size_t end = std::min({text.find_first_of("\r\n", entry.value), next.key, text.size()});
        FUZZ_CHECK(fuzz::Unquoted(text.substr(entry.value, end - entry.value)) == value);
        listed += value.size();
        entry = next;
    }
    FUZZ_CHECK(entry.key == npos);
    FUZZ_CHECK(listed <= text.size());
    if (before::VendorSpelt(text, false))
        FUZZ_CHECK(values == before::ListUiVariations(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view text = fuzz::AsText(data, size);
    Check(text);
    Check(DecodeTextBytes(text));
    return 0;
}
