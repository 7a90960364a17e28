#pragma once
// A large archive opened a part at a time. libzip reads an archive's whole central directory when
// it opens it and keeps every entry's record (and its name, twice) until it is closed: some
// 250 bytes an entry, 12 MB for 50,000 textures. An archive of more entries than one part holds
// is opened instead as a series of archives of a part of its entries each: the same file, whose
// central directory is cut into slices, each given an end record of its own. Each part is an
// archive libzip reads as it reads the whole, with the same entries in the same order, so only one
// part's records are held at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/ZipLibrary.h"

namespace skinwell {

class ZipParts {
public:
    // Entries in one part.
    static constexpr std::uint64_t PartEntries = 2048;

    // The parts of the zip at the native path; none (Count() == 0) when the archive is small
    // enough to be opened whole, or its layout is not the plain one that parts are cut from (a
    // split archive, data after the end record, a central directory not where the end record
    // says): it is then opened whole, as libzip alone opens it.
    explicit ZipParts(const std::string &native);
    ~ZipParts();
    ZipParts(const ZipParts &) = delete;
    ZipParts &operator=(const ZipParts &) = delete;

    std::size_t Count() const { return parts_.size(); }
    // Opens part i (read only); null when libzip does not open it.
    zip_t *Open(std::size_t i) const;

private:
    struct Part {
        std::uint64_t start = 0; // of its slice, from the start of the central directory
        std::uint64_t size = 0;  // of its slice
        std::uint64_t entries = 0;
    };
    std::string native_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t directoryOffset_ = 0;
    std::vector<Part> parts_;
};

} // namespace skinwell
