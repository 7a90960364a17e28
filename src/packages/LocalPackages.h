#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

// The entries of the downloads folder whose names hold no dot (folders and files alike),
// in listing order. A missing folder gives an empty list.
std::vector<std::string> ListLocalPackages(std::string_view downloadsFolder = "downloads");

} // namespace skinwell
