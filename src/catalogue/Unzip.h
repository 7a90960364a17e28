#pragma once
// Unpacking a livery archive on libzip.
#include <filesystem>
#include <string_view>

namespace skinwell {

struct UnzipResult {
    bool readable = false; // the archive opened as a zip
    int extracted = 0;     // files written
    int skipped = 0;       // entries not extracted (exists already, unsafe path, link, damaged)
    int error = 0;         // why an entry could not be written (a Windows error code); 0 when none failed
};

// Extracts every entry into extractDir: stored folder paths recreated, existing files left as they
// are, read-only restored from the stored attributes. Entries whose path is absolute, names a
// drive, climbs out with "..", or that are symbolic links are skipped, so nothing is written outside
// extractDir; so are entries whose data cannot be read (a damaged archive) and entries that inflate
// past their stated size, which are cut off and removed. An entry that cannot be written for any
// other reason (a full disk) ends the extraction there, with the reason in `error`. Throws nothing.
UnzipResult ExtractArchive(std::string_view archivePath, std::string_view extractDir);
// The same for an archive given by its native path.
UnzipResult ExtractArchiveFile(const std::filesystem::path &nativeArchive, std::string_view extractDir);

} // namespace skinwell
