/*
 * Gathers the names ListDirectory gives for the dotless pattern "*.", keeping their sorted order
 * and dropping the entry kinds.
 */
#include "packages/LocalPackages.h"

#include "platform/DirList.h"

namespace skinwell {

std::vector<std::string> ListLocalPackages(std::string_view downloadsFolder)
{
    std::vector<std::string> names;
    for (DirEntry &entry : ListDirectory(std::string(downloadsFolder) + "\\*."))
        names.push_back(std::move(entry.name));
    return names;
}

} // namespace skinwell
