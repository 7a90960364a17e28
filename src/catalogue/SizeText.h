#pragma once
#include <cstdint>
#include <string>

namespace skinwell {

// Bytes as megabytes (bytes / 1048576) rounded to two significant digits: "0.05", "16.00",
// "1E02", "1.5E02", "2.3E03".
std::string SizeText(std::int64_t bytes, char decimalSeparator = '.');

} // namespace skinwell
