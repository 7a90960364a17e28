#pragma once
// The HTTP client's settings for the catalogue's lists and previews and for the livery archives.
#include "catalogue/Http.h"

namespace skinwell {

// The program's own file name as the agent, as the Windows program sends (defined in
// Unit1Catalogue.cpp).
HttpSettings ProgramHttpSettings();

} // namespace skinwell
