#pragma once
#include <cstdint>
#include <string>

namespace skinwell {

// Bytes as megabytes (bytes / 1048576) rounded to two significant digits: "0.05", "16.00",
// "1E02", "1.5E02", "2.3E03".
std::string SizeText(std::int64_t bytes, char decimalSeparator = '.');

// The progress panel's figures: "3.40 MB/16.00 MB"; without a usable total (unknown or 0) the
// downloaded size alone, "3.40 MB".
std::string TransferLabel(std::int64_t downloaded, std::int64_t total, char decimalSeparator = '.');

// The bar's position, downloaded * 100 / total in 64-bit arithmetic (0 to 100); -1 without a
// usable total.
int ProgressPosition(std::int64_t downloaded, std::int64_t total);

} // namespace skinwell
