#include "install/LiveryRemoval.h"

#include <optional>
#include <string>
#include <vector>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"
#include "install/Install.h"

namespace skinwell {

bool RemoveLivery(std::string_view productFolder, int position, std::string_view expectedName)
{
    const std::string configPath = std::string(productFolder) + "\\aircraft.cfg";
    // No other writer changes aircraft.cfg from this read to the save, and the texture folder
    // goes while that still holds.
    TextFileEdit config(configPath);
    const std::vector<std::string> liveries = ListUiVariations(config.Text());
    if (position < 0 || static_cast<std::size_t>(position) >= liveries.size() || liveries[position] != expectedName)
        return false;
    const std::optional<RemovedSection> removed = RemoveFltsimSection(config.Text(), position);
    if (!removed)
        return false;
    // aircraft.cfg is written before anything is deleted, so a failed save deletes nothing.
    config.Save(RenumberFltsimSections(removed->configText));
    // A value that names no folder of its own deletes nothing.
    DeleteTextureFolder(productFolder, removed->textureValue);
    return true;
}

} // namespace skinwell
