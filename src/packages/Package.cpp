#include "packages/Package.h"

#include "aircraftcfg/TextFile.h"
#include "platform/DirList.h"
#include "platform/FileOps.h"

namespace skinwell {

std::string InstallerValue(std::string_view text, std::string_view key)
{
    // The value starts right after the key; with the key absent, the first key-length-minus-one
    // characters are cut instead, so it starts at the text's key-length-th character.
    const std::size_t at = text.find(key);
    std::size_t start;
    if (key.empty())
        start = 0;
    else if (at != std::string_view::npos)
        start = at + key.size();
    else
        start = key.size() - 1;
    if (start >= text.size())
        return {};
    const std::string_view rest = text.substr(start);
    const std::size_t cr = rest.find('\r');
    if (cr == std::string_view::npos)
        return {};
    return std::string(rest.substr(0, cr));
}

std::string ProductFolderName(std::string_view value)
{
    std::string name = "ZVR_";
    name += value;
    for (char &c : name)
        if (c == '-')
            c = '_';
    return name;
}

std::string FindLiveryFolder(std::string_view packageFolder)
{
    const std::string folder(packageFolder);
    if (!DirectoryExists(folder) && !FileExists(folder))
        throw PackageError("The package \"" + folder + "\" does not exist.");

    // Only a folder can be the livery folder: a readme or a descriptor stored in other case,
    // listed after it, must not take its place.
    const std::vector<DirEntry> entries = ListDirectory(folder + "\\*");
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->isDirectory && !it->isSymlink && it->name != "installerinfo.txt")
            return it->name;
    }
    throw PackageError("The package \"" + folder + "\" holds no livery folder.");
}

void ReadPackage(std::string_view packageFolder, PackageState &state)
{
    state.LiveryFolder = FindLiveryFolder(packageFolder);
    state.InstallerInfo = LoadTextFile(std::string(packageFolder) + "\\installerinfo.txt", DescriptorFileLimit);
    state.ProductFolder = ProductFolderName(InstallerValue(state.InstallerInfo, "productfolder="));
}

} // namespace skinwell
