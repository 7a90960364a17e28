#pragma once
#include <string_view>

namespace skinwell {

// Deletes everything inside folder and, with removeRoot, the folder itself. Symbolic links are
// deleted as files and never followed. Gives the outcome of the last entry handled.
bool DeleteDirectoryTree(std::string_view folder, bool resetAttributes, bool stopOnFailure, bool removeRoot);

} // namespace skinwell
