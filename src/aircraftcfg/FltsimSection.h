#pragma once
// Adding a livery's [fltsim.N] section to an aircraft.cfg text.
#include <string>
#include <string_view>

namespace skinwell {

struct InsertedSection {
    std::string configText;         // the new aircraft.cfg text
    std::string numberedDescriptor; // the descriptor with its section number filled in
};

// The number of occurrences of "[fltsim." (case-sensitive) anywhere in the text.
std::size_t CountFltsimSections(std::string_view configText);

// Numbers the descriptor by the count of "[fltsim." in the text (characters 9 and 10 of the
// descriptor replaced by the number) and inserts CR LF CR LF + descriptor in front of the two
// characters that precede the first "[General]", or at the start when there is none.
InsertedSection InsertFltsimSection(std::string_view configText, std::string_view descriptor);

} // namespace skinwell
