#pragma once
// Unpacking a livery archive on libzip.
#include <string_view>

namespace skinwell {

struct UnzipResult {
    bool readable = false; // the archive opened as a zip
    int extracted = 0;     // files written
    int skipped = 0;       // entries not extracted (exists already, unsafe path, link, damaged)
};

// Extracts every entry into extractDir: stored folder paths recreated, existing files left as they
// are, read-only restored from the stored attributes. Entries whose path is absolute, names a
// drive, climbs out with "..", or that are symbolic links are skipped, so nothing is written outside
// extractDir. An entry that inflates past its stated size is cut off and removed. Reports nothing
// through exceptions.
UnzipResult ExtractArchive(std::string_view archivePath, std::string_view extractDir);

} // namespace skinwell
