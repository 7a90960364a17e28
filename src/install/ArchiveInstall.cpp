#include "install/ArchiveInstall.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/DeleteTree.h"
#include "catalogue/Unzip.h"
#include "install/Install.h"
#include "platform/DirList.h"
#include "platform/FileError.h"

namespace skinwell {

void InstallDownloadedArchive(std::string_view appDir, std::string_view archiveName, Simulator simulator,
                              std::string_view installPath, PackageState &state)
{
    const std::string tempFolder = std::string(appDir) + "\\temp";
    const std::string temp = tempFolder + "\\";
    const std::string name(archiveName);
    auto emptyTemp = [&] { DeleteDirectoryTree(tempFolder, true, false, false); };

    UnzipResult unpacked = ExtractArchive(temp + name, temp);
    if (unpacked.error != 0) {
        // Installing what did arrive would install liveries with textures missing.
        emptyTemp();
        throw FileError(unpacked.error,
                        "The downloaded archive " + name + " could not be unpacked into temp: " + FileErrorText(unpacked.error));
    }
    if (!unpacked.readable) {
        emptyTemp();
        throw std::runtime_error("The downloaded file " + name + " is not a readable zip archive");
    }
    std::vector<std::string> packages;
    for (const DirEntry &entry : ListDirectory(temp + "*.")) {
        if (entry.name != name)
            packages.push_back(entry.name);
    }
    if (packages.empty()) {
        emptyTemp();
        throw std::runtime_error("The downloaded archive " + name + " holds no livery package");
    }

    // The archive is one livery: its packages are installed all together or, when one fails,
    // none of them, and temp is left as it is. Each is checked before any is installed, so an
    // archive refused for one of them has written nothing; one that the aircraft has already is
    // refused, and then temp holds nothing to look at.
    try {
        InstallAllOrNothing([&](InstallRun &run) {
            for (const std::string &package : packages)
                CheckPackage("temp\\" + package, simulator, installPath, state, run);
            for (const std::string &package : packages)
                InstallPackage("temp\\" + package, simulator, installPath, state, run);
        });
    } catch (const AlreadyInstalledError &) {
        emptyTemp();
        throw;
    }
}

} // namespace skinwell
