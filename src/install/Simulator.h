#pragma once
// The simulator choice: registry detection, the install path and the aircraft folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skinwell {

class RegistryView;

// The index of the simulator choice box.
enum class Simulator : int { None = 0, FS9 = 1, FSX = 2 };

extern const char *const Fs9Key;        // "software\microsoft\microsoft games\flight simulator\9.0"
extern const char *const Fs9PathValue;  // "exe path"
extern const char *const FsxKey;        // "software\Microsoft\Microsoft Games\Flight Simulator\10.0"
extern const char *const FsxPathValue;  // "SetupPath"
// FSX Steam Edition records its folder for the current user only (HKCU), as does FSX itself.
extern const char *const FsxSteamUserKey; // "Software\Microsoft\Microsoft Games\Flight Simulator - Steam Edition\10.0"
extern const char *const FsxUserKey;      // "Software\Microsoft\Microsoft Games\Flight Simulator\10.0"
extern const char *const FsxUserPathValue; // "AppPath"

// An install path and the prefix whose registry gave it (on Linux a Wine prefix, whose drive
// letters the path's are; on Windows the empty path: the system's own).
struct InstallPathFound {
    std::string installPath;
    std::filesystem::path prefix;
};

struct DetectedSimulator {
    Simulator simulator;
    std::string installPath;
    std::filesystem::path prefix;
};

// The registries of the prefixes, read for the keys above (on Windows the system's own).
RegistryView SimulatorRegistry(std::vector<std::filesystem::path> prefixes);

// Detection at start: FS9 when its key opens and holds its path value; FSX only when the FS9 key
// does not open. nullopt when nothing is to be changed. A value of the wrong type throws RegistryError.
std::optional<DetectedSimulator> DetectSimulator(const RegistryView &registry);

// The install path the registry holds for a simulator, nullopt when the key or value is absent
// (or for None). FSX's own key comes first; without it FSX Steam Edition's, then FSX's, folder
// recorded for the current user, each only where that folder exists. A value of the wrong type
// throws RegistryError.
std::optional<InstallPathFound> LookupInstallPath(const RegistryView &registry, Simulator simulator);

// installPath + "\Aircraft\" (FS9) or + "\SimObjects\Airplanes\" (FSX); empty for None.
std::string AircraftRoot(Simulator simulator, std::string_view installPath);

} // namespace skinwell
