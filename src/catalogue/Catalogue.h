#pragma once
// The catalogue's text formats: product list ("name&&listfile;;" + one separator character) and
// livery lists ("name&&archive;;preview!!" + one separator character).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

struct ProductRecord {
    std::string name;
    std::string listFile;
};

struct LiveryRecord {
    std::string name;
    std::string archiveAddress;
    std::string previewAddress;
};

// The record scans: one record per "&&" while the rest of the text holds one.
std::vector<ProductRecord> ScanProductList(std::string_view text);
std::vector<LiveryRecord> ScanLiveryList(std::string_view text);

// The list text after skipping k records (each through its closing marker and one more character).
std::string_view SkipProductRecords(std::string_view text, int k);
std::string_view SkipLiveryRecords(std::string_view text, int k);

// The characters between the first "&&" and the first ";;" (empty when ";;" is not past "&&" + 2).
std::string FirstRecordField(std::string_view text);
// The characters between the first ";;" and the first "!!".
std::string FirstPreviewField(std::string_view text);

// The text after the last "/" (the whole text when it holds none).
std::string LastSegment(std::string_view address);

// The last segment cut at "/" and "\" when it is a plain file name; nullopt for an empty name,
// ".", "..", or a name with a character Windows forbids in file names.
std::optional<std::string> PlainFileName(std::string_view address);

} // namespace skinwell
