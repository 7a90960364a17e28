// Section insertion on arbitrary aircraft.cfg texts and descriptors: the new text is the old one
// with CR LF CR LF + the numbered descriptor put in front of the two characters before the first
// "[General]" (at the start without one), and nothing else of the old text moves or changes.
//
// Input: the cfg text, optionally followed by a NUL and a descriptor; without a NUL a fixed
// well-formed descriptor is used.
#include <string>

#include "FuzzCheck.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

const std::string_view FixedDescriptor = "[fltsim.xx]\r\ntitle=Fuzz\r\ntexture=Fuzz\r\nui_variation=Fuzz\r\n"
                                         "productfolder=Fuzz-Jet\r\ndescription=Fuzz livery\r\n";

void CheckInsert(std::string_view config, std::string_view descriptor)
{
    const InsertedSection result = InsertFltsimSection(config, descriptor);
    const std::string &out = result.configText;
    const std::string &numbered = result.numberedDescriptor;

    FUZZ_CHECK(out.size() == config.size() + 4 + numbered.size());

    const std::size_t general = config.find("[General]");
    const std::size_t at = (general == std::string_view::npos || general < 2) ? 0 : general - 2;
    FUZZ_CHECK(out.compare(0, at, config, 0, at) == 0);
    FUZZ_CHECK(out.compare(at, 4, "\r\n\r\n") == 0);
    FUZZ_CHECK(out.compare(at + 4, numbered.size(), numbered) == 0);
    FUZZ_CHECK(out.compare(at + 4 + numbered.size(), std::string::npos, config, at) == 0);

    // The number is the count of "[fltsim." of the old text, in place of characters 9 and 10.
    const std::string number = std::to_string(fuzz::CountOccurrences(config, "[fltsim."));
    FUZZ_CHECK(CountFltsimSections(config) == fuzz::CountOccurrences(config, "[fltsim."));
    const std::size_t removed = descriptor.size() <= 8 ? 0 : std::min<std::size_t>(2, descriptor.size() - 8);
    FUZZ_CHECK(numbered.size() == descriptor.size() - removed + number.size());
    const std::size_t numberAt = std::min<std::size_t>(8, descriptor.size());
    FUZZ_CHECK(numbered.compare(0, numberAt, descriptor, 0, numberAt) == 0);
    FUZZ_CHECK(numbered.compare(numberAt, number.size(), number) == 0);
    FUZZ_CHECK(numbered.compare(numberAt + number.size(), std::string::npos, descriptor, numberAt + removed) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view input = fuzz::AsText(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view config = input.substr(0, nul);
    const std::string_view descriptor = nul == std::string_view::npos ? FixedDescriptor : input.substr(nul + 1);

    CheckInsert(config, descriptor);
    // The texts as the program has them: both loaded with LoadTextFile.
    CheckInsert(DecodeTextBytes(config), DecodeTextBytes(descriptor));
    return 0;
}
