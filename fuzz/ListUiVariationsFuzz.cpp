// Listing the liveries of an arbitrary aircraft.cfg text: the scan ends, gives one value per
// "ui_variation=" and each value is the text after that "=" up to the next CR or the next key, so
// all values together are never longer than the text.
#include <algorithm>

#include "FuzzCheck.h"
#include "aircraftcfg/FltsimRemoval.h"

using namespace skinwell;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view text = fuzz::AsText(data, size);
    const std::vector<std::string> values = ListUiVariations(text);

    constexpr std::string_view Key = "ui_variation=";
    FUZZ_CHECK(values.size() == fuzz::CountOccurrences(text, Key));
    std::size_t at = text.find(Key);
    std::size_t listed = 0;
    for (const std::string &value : values) {
        FUZZ_CHECK(at != std::string_view::npos);
        const std::size_t start = at + Key.size();
        const std::size_t next = text.find(Key, start);
        const std::size_t end = std::min(text.find('\r', start), next);
        FUZZ_CHECK(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == value);
        listed += value.size();
        at = next;
    }
    FUZZ_CHECK(listed <= text.size());
    return 0;
}
