/*
 * Clears a folder depth first: a recursive call works through each real subfolder's contents
 * before trying to remove it, because the removal step takes only an empty directory.
 */
#include "catalogue/DeleteTree.h"

#include <string>

#include "platform/DirList.h"
#include "platform/FileOps.h"

namespace skinwell {

bool DeleteDirectoryTree(std::string_view folder, bool resetAttributes, bool stopOnFailure, bool removeRoot)
{
    if (!DirectoryExists(folder))
        return false;
    // A folder with no entries counts as success and goes straight to the removal step.
    bool result = true;
    std::string base(folder);
    // Both "a\b" and "a\b\" give the listing pattern "a\b\*".
    if (base.empty() || base.back() != '\\')
        base += '\\';

    for (const DirEntry &entry : ListDirectory(base + "*")) {
        std::string path = base + entry.name;
        // A link has no attributes of its own here: changing them would change its target's.
        if (resetAttributes && !entry.isSymlink)
            ResetAttributes(path);
        // Subfolders get removeRoot as true even when the caller keeps its own top folder.
        if (entry.isDirectory && !entry.isSymlink)
            result = DeleteDirectoryTree(path, resetAttributes, stopOnFailure, true);
        else
            result = DeleteFileAt(path);
        if (!result && stopOnFailure)
            return false;
    }

    if (result && removeRoot && !RemoveEmptyDirectory(folder))
        result = false;
    return result;
}

} // namespace skinwell
