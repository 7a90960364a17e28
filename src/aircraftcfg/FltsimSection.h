#pragma once
// Adding a livery's [fltsim.N] section to an aircraft.cfg text.
#include <string>
#include <string_view>

namespace skinwell {

struct InsertedSection {
    std::string configText;         // the new aircraft.cfg text
    std::string numberedDescriptor; // the descriptor with its section number filled in
};

// The number of occurrences of "[fltsim." in any letter case anywhere in the text.
std::size_t CountFltsimSections(std::string_view configText);

// The number a new section gets, in decimal without leading zeros: the larger of the count of
// "[fltsim." (any case) and one more than the highest decimal number that follows a "[fltsim."
// directly and is closed by "]"; "0" when there is neither. It is never a number already in the
// text, and for sections numbered 0 to n-1 it is n.
std::string NextFltsimNumber(std::string_view configText);

// Numbers the descriptor by NextFltsimNumber (characters 9 and 10 of the descriptor replaced by
// the number) and inserts CR LF CR LF + descriptor in front of the two characters that precede the
// first "[General]" in any letter case, or at the start when there is none.
InsertedSection InsertFltsimSection(std::string_view configText, std::string_view descriptor);

} // namespace skinwell
