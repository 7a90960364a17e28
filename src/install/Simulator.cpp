/*
 * Finds which simulator is installed and in which folder, and builds the path of its aircraft
 * folder. Every registry read goes through the RegistryView passed in, which may span several
 * prefixes, and an answer carries the prefix it came from along with the path. DetectSimulator
 * makes the choice between simulators and shares its lookups with LookupInstallPath, so both give
 * the same path for the same simulator.
 */
#include "install/Simulator.h"

#include "platform/Registry.h"

namespace skinwell {

const char *const Fs9Key = "software\\microsoft\\microsoft games\\flight simulator\\9.0";
const char *const Fs9PathValue = "exe path";
const char *const FsxKey = "software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0";
const char *const FsxPathValue = "SetupPath";
const char *const FsxSteamUserKey = "Software\\Microsoft\\Microsoft Games\\Flight Simulator - Steam Edition\\10.0";
const char *const FsxUserKey = "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0";
const char *const FsxUserPathValue = "AppPath";

namespace {

// The prefix in found is an index, so registry must be the view that the string was read from.
std::optional<InstallPathFound> Answer(const RegistryView &registry, std::optional<RegistryString> found)
{
    if (!found)
        return std::nullopt;
    return InstallPathFound{std::move(found->text), registry.Prefixes()[found->prefix]};
}

// A machine-wide value wins at once, without a check that its folder exists.
std::optional<InstallPathFound> LookupFsx(const RegistryView &registry)
{
    if (auto found = Answer(registry, registry.ReadString(Hive::LocalMachine, FsxKey, FsxPathValue)))
        return found;
    // The current user's keys count only where their folder is there: a prefix keeps such a key
    // after its simulator has gone.
    for (const char *key : {FsxSteamUserKey, FsxUserKey}) {
        // Prefixes are the inner loop, so the key's rank counts before the prefix's:
        // FsxSteamUserKey in prefix 1 beats FsxUserKey in prefix 0 when both folders exist.
        for (std::size_t i = 0; i < registry.Prefixes().size(); ++i) {
            if (!registry.ValueExistsIn(Hive::CurrentUser, i, key, FsxUserPathValue))
                continue;
            // A value that exists but gives no string becomes an empty path, left to the folder
            // check below.
            std::string path = registry.ReadStringIn(Hive::CurrentUser, i, key, FsxUserPathValue).value_or("");
            if (registry.FolderExistsIn(i, path))
                return InstallPathFound{std::move(path), registry.Prefixes()[i]};
        }
    }
    return std::nullopt;
}

} // namespace

RegistryView SimulatorRegistry(std::vector<std::filesystem::path> prefixes)
{
    return RegistryView(std::move(prefixes), {{Fs9Key, FsxKey}, {FsxSteamUserKey, FsxUserKey}});
}

std::optional<DetectedSimulator> DetectSimulator(const RegistryView &registry)
{
    // An FS9 key without its path value stops the search: FSX is only looked at when the FS9 key
    // itself is absent.
    if (registry.KeyExists(Hive::LocalMachine, Fs9Key)) {
        if (auto found = LookupInstallPath(registry, Simulator::FS9))
            return DetectedSimulator{Simulator::FS9, std::move(found->installPath), std::move(found->prefix)};
        return std::nullopt;
    }
    if (auto found = LookupFsx(registry))
        return DetectedSimulator{Simulator::FSX, std::move(found->installPath), std::move(found->prefix)};
    return std::nullopt;
}

// Asks for one simulator whatever keys the other has, so FSX can be found here even where an FS9
// key without its path ends DetectSimulator's search.
std::optional<InstallPathFound> LookupInstallPath(const RegistryView &registry, Simulator simulator)
{
    switch (simulator) {
    case Simulator::FS9:
        return Answer(registry, registry.ReadString(Hive::LocalMachine, Fs9Key, Fs9PathValue));
    case Simulator::FSX:
        return LookupFsx(registry);
    case Simulator::None:
        break;
    }
    return std::nullopt;
}

// The result ends in a backslash, so a product folder's name is appended directly; None gives an
// empty string.
std::string AircraftRoot(Simulator simulator, std::string_view installPath)
{
    switch (simulator) {
    case Simulator::FS9:
        return std::string(installPath) + "\\Aircraft\\";
    case Simulator::FSX:
        return std::string(installPath) + "\\SimObjects\\Airplanes\\";
    case Simulator::None:
        break;
    }
    return {};
}

} // namespace skinwell
