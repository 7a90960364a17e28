#pragma once
// The HTTP client's settings for the catalogue's lists and previews and for the livery archives.
#include "catalogue/Http.h"

namespace skinwell {

// The program's own file name as the agent, as the Windows program sends, the limits of a
// catalogue fetch, and the window's stop, given when the window is closed during the fetch
// (defined in Unit1Catalogue.cpp).
HttpSettings ProgramHttpSettings(FetchStop &stop);
// The same for a livery archive, with no limit of size or total time: only a stalled transfer
// fails.
HttpSettings ArchiveHttpSettings(FetchStop &stop);

} // namespace skinwell
