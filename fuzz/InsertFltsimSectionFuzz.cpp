// Section insertion on arbitrary aircraft.cfg texts and descriptors: the new text is the old one
// with CR LF CR LF + the numbered descriptor put in front of the two characters before the first
// "[General]" of any letter case (at the start without one), and nothing else of the old text
// moves or changes. The number is the larger of the count of "[fltsim." (any case) and one more
// than the highest section number, so no insertion leaves two headers with one number; for a text
// in the vendor's spelling, numbered 0 to n-1, the result is exactly what it was before.
//
// Input: the cfg text, optionally followed by a NUL and a descriptor; without a NUL a fixed
// well-formed descriptor is used.
#include <string>

#include "../tests/support/FltsimBefore.h"
#include "FuzzCheck.h"
#include "ProfileRules.h"
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

namespace {

const std::string_view FixedDescriptor = "[fltsim.xx]\r\ntitle=Fuzz\r\ntexture=Fuzz\r\nui_variation=Fuzz\r\n"
                                         "productfolder=Fuzz-Jet\r\ndescription=Fuzz livery\r\n";

// Decimal strings without leading zeros.
bool Below(const std::string &a, const std::string &b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

std::string PlusOne(std::string number)
{
    for (std::size_t i = number.size(); i-- > 0;) {
        if (number[i] != '9') {
            ++number[i];
            return number;
        }
        number[i] = '0';
    }
    return "1" + number;
}

std::string ExpectedNumber(std::string_view config)
{
    std::string number = std::to_string(fuzz::CountNoCase(config, "[fltsim."));
    for (const auto &[existing, count] : fuzz::SectionNumbers(config))
        if (Below(number, PlusOne(existing)))
            number = PlusOne(existing);
    return number;
}

void CheckInsert(std::string_view config, std::string_view descriptor, bool fixedDescriptor)
{
    const InsertedSection result = InsertFltsimSection(config, descriptor);
    const std::string &out = result.configText;
    const std::string &numbered = result.numberedDescriptor;

    FUZZ_CHECK(out.size() == config.size() + 4 + numbered.size());

    const std::size_t general = fuzz::FindNoCase(config, "[general]");
    const std::size_t at = (general == std::string_view::npos || general < 2) ? 0 : general - 2;
    FUZZ_CHECK(out.compare(0, at, config, 0, at) == 0);
    FUZZ_CHECK(out.compare(at, 4, "\r\n\r\n") == 0);
    FUZZ_CHECK(out.compare(at + 4, numbered.size(), numbered) == 0);
    FUZZ_CHECK(out.compare(at + 4 + numbered.size(), std::string::npos, config, at) == 0);

    // The number in place of characters 9 and 10.
    const std::string number = ExpectedNumber(config);
    FUZZ_CHECK(NextFltsimNumber(config) == number);
    FUZZ_CHECK(CountFltsimSections(config) == fuzz::CountNoCase(config, "[fltsim."));
    const std::size_t removed = descriptor.size() <= 8 ? 0 : std::min<std::size_t>(2, descriptor.size() - 8);
    FUZZ_CHECK(numbered.size() == descriptor.size() - removed + number.size());
    const std::size_t numberAt = std::min<std::size_t>(8, descriptor.size());
    FUZZ_CHECK(numbered.compare(0, numberAt, descriptor, 0, numberAt) == 0);
    FUZZ_CHECK(numbered.compare(numberAt, number.size(), number) == 0);
    FUZZ_CHECK(numbered.compare(numberAt + number.size(), std::string::npos, descriptor, numberAt + removed) == 0);

    // The new number stands nowhere in the old text, and no number stands twice that did not.
    FUZZ_CHECK(fuzz::SectionNumbers(config).count(number) == 0);
    if (fixedDescriptor)
        FUZZ_CHECK(fuzz::NoNewRepeatedNumber(config, out));

    if (before::VendorSpelt(config, true)) {
        const InsertedSection then = before::InsertFltsimSection(config, descriptor);
        FUZZ_CHECK(out == then.configText);
        FUZZ_CHECK(numbered == then.numberedDescriptor);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view input = fuzz::AsText(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view config = input.substr(0, nul);
    const bool fixed = nul == std::string_view::npos;
    const std::string_view descriptor = fixed ? FixedDescriptor : input.substr(nul + 1);

    CheckInsert(config, descriptor, fixed);
    // The texts as the program has them: both loaded with LoadTextFile.
    CheckInsert(DecodeTextBytes(config), DecodeTextBytes(descriptor), fixed);
    return 0;
}
