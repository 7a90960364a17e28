#include "install/Simulator.h"

#include "platform/Registry.h"

namespace skinwell {

const char *const Fs9Key = "software\\microsoft\\microsoft games\\flight simulator\\9.0";
const char *const Fs9PathValue = "exe path";
const char *const FsxKey = "software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0";
const char *const FsxPathValue = "SetupPath";

namespace {

struct SimulatorKey {
    const char *key;
    const char *value;
};

std::optional<SimulatorKey> KeyOf(Simulator simulator)
{
    switch (simulator) {
    case Simulator::FS9:
        return SimulatorKey{Fs9Key, Fs9PathValue};
    case Simulator::FSX:
        return SimulatorKey{FsxKey, FsxPathValue};
    case Simulator::None:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<DetectedSimulator> DetectSimulator(const Registry &registry)
{
    // An FS9 key without its path value stops the search: FSX is only looked at when the FS9 key
    // itself is absent.
    if (registry.KeyExists(Fs9Key)) {
        if (std::optional<std::string> path = registry.ReadString(Fs9Key, Fs9PathValue))
            return DetectedSimulator{Simulator::FS9, *path};
        return std::nullopt;
    }
    if (registry.KeyExists(FsxKey)) {
        if (std::optional<std::string> path = registry.ReadString(FsxKey, FsxPathValue))
            return DetectedSimulator{Simulator::FSX, *path};
    }
    return std::nullopt;
}

std::optional<std::string> LookupInstallPath(const Registry &registry, Simulator simulator)
{
    std::optional<SimulatorKey> key = KeyOf(simulator);
    if (!key)
        return std::nullopt;
    return registry.ReadString(key->key, key->value);
}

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
