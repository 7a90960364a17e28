#include "packages/LocalPackages.h"

#include "platform/DirList.h"

namespace skinwell {

std::vector<std::string> ListLocalPackages(std::string_view downloadsFolder)
{
    std::vector<std::string> names;
    for (const DirEntry &entry : ListDirectory(std::string(downloadsFolder) + "\\*."))
        if (entry.name != "." && entry.name != "..")
            names.push_back(entry.name);
    return names;
}

} // namespace skinwell
