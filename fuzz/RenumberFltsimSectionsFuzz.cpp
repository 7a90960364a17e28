// Renumbering the sections of an arbitrary aircraft.cfg text: every "[fltsim." of any letter case
// stays with its letters (none is swallowed with an old number), the n-th is followed by n wherever
// a "]" closes it on its line, so no two headers are left with one number; no line is joined to
// another, renumbering a renumbered text changes nothing, and renumbering in the text's own buffer
// gives the same. For a text in the vendor's spelling the result is exactly what it was before.
#include "../tests/support/FltsimBefore.h"
#include "FuzzCheck.h"
#include "ProfileRules.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

void Check(std::string_view text)
{
    const std::string once = RenumberFltsimSections(text);
    FUZZ_CHECK(fuzz::CountNoCase(once, "[fltsim.") == fuzz::CountNoCase(text, "[fltsim."));
    FUZZ_CHECK(fuzz::CountOccurrences(once, "\n") == fuzz::CountOccurrences(text, "\n"));
    FUZZ_CHECK(fuzz::CountOccurrences(once, "\r") == fuzz::CountOccurrences(text, "\r"));
    std::size_t n = 0;
    for (std::size_t at = fuzz::FindNoCase(once, "[fltsim."), old = fuzz::FindNoCase(text, "[fltsim.");
         at != std::string::npos; at = fuzz::FindNoCase(once, "[fltsim.", at + 8), old = fuzz::FindNoCase(text, "[fltsim.", old + 8), ++n) {
        FUZZ_CHECK(once.compare(at, 8, text, old, 8) == 0); // the header keeps its letters
        const std::size_t close = once.find_first_of("][\r\n", at + 8);
        if (close != std::string::npos && once[close] == ']')
            FUZZ_CHECK(once.compare(at + 8, close - at - 8, std::to_string(n)) == 0 && close - at - 8 == std::to_string(n).size());
    }
    FUZZ_CHECK(fuzz::NoRepeatedNumber(once));
    FUZZ_CHECK(RenumberFltsimSections(once) == once);
    FUZZ_CHECK(RenumberFltsimSections(std::string(text)) == once);
    if (before::VendorSpelt(text, false))
        FUZZ_CHECK(once == before::RenumberFltsimSections(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view input = fuzz::AsText(data, size);
    Check(input);
    Check(DecodeTextBytes(input));
    return 0;
}
