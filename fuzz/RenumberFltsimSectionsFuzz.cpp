// Renumbering the sections of an arbitrary aircraft.cfg text: every "[fltsim." stays (none is
// eaten with an old number), and renumbering a renumbered text changes nothing.
#include "FuzzCheck.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

void Check(std::string_view text)
{
    const std::string once = RenumberFltsimSections(text);
    FUZZ_CHECK(fuzz::CountOccurrences(once, "[fltsim.") == fuzz::CountOccurrences(text, "[fltsim."));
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
