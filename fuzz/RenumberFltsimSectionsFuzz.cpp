// Renumbering the sections of an arbitrary aircraft.cfg text: every "[fltsim." stays (none is
// swallowed with an old number), the n-th reads "[fltsim.n]" wherever a "]" closes it on its line,
// no line is joined to another, and renumbering a renumbered text changes nothing.
#include "FuzzCheck.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

void Check(std::string_view text)
{
    const std::string once = RenumberFltsimSections(text);
    FUZZ_CHECK(fuzz::CountOccurrences(once, "[fltsim.") == fuzz::CountOccurrences(text, "[fltsim."));
    FUZZ_CHECK(fuzz::CountOccurrences(once, "\n") == fuzz::CountOccurrences(text, "\n"));
    FUZZ_CHECK(fuzz::CountOccurrences(once, "\r") == fuzz::CountOccurrences(text, "\r"));
    std::size_t n = 0;
    for (std::size_t at = once.find("[fltsim."); at != std::string::npos; at = once.find("[fltsim.", at + 8), ++n) {
        const std::size_t close = once.find_first_of("][\r\n", at + 8);
        if (close != std::string::npos && once[close] == ']')
            FUZZ_CHECK(once.compare(at + 8, close - at - 8, std::to_string(n)) == 0 && close - at - 8 == std::to_string(n).size());
    }
    FUZZ_CHECK(RenumberFltsimSections(once) == once);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view input = fuzz::AsText(data, size);
    Check(input);
    Check(DecodeTextBytes(input));
    return 0;
}
