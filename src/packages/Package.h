#pragma once
// A livery package folder: installerinfo.txt and one livery (texture) folder.
#include <stdexcept>
#include <string>
#include <string_view>

namespace skinwell {

// The three program-wide strings a package read sets, in this order.
struct PackageState {
    std::string LiveryFolder;
    std::string InstallerInfo;
    std::string ProductFolder;
};

// A package the program cannot use; the text names the package.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of a descriptor key: from after the first occurrence of the key to the next CR,
// untrimmed (with the key absent, from the text's key-length-th character).
std::string InstallerValue(std::string_view text, std::string_view key);

// "ZVR_" + value, every "-" made "_".
std::string ProductFolderName(std::string_view value);

// The name of the last listed entry of the package folder that is a folder.
// Throws PackageError when the package folder is missing or holds no folder.
std::string FindLiveryFolder(std::string_view packageFolder);

// FindLiveryFolder, then InstallerInfo := LoadTextFile(packageFolder + "\installerinfo.txt"), then
// ProductFolder; each field is set as its step succeeds, so a failure leaves the later ones as they were.
void ReadPackage(std::string_view packageFolder, PackageState &state);

} // namespace skinwell
