#pragma once
// The simulator choice: registry detection, the install path and the aircraft folder.
#include <optional>
#include <string>
#include <string_view>

namespace skinwell {

class Registry;

// The index of the simulator choice box.
enum class Simulator : int { None = 0, FS9 = 1, FSX = 2 };

extern const char *const Fs9Key;        // "software\microsoft\microsoft games\flight simulator\9.0"
extern const char *const Fs9PathValue;  // "exe path"
extern const char *const FsxKey;        // "software\Microsoft\Microsoft Games\Flight Simulator\10.0"
extern const char *const FsxPathValue;  // "SetupPath"

struct DetectedSimulator {
    Simulator simulator;
    std::string installPath;
};

// Detection at start: FS9 when its key opens and holds its path value; FSX only when the FS9 key
// does not open. nullopt when nothing is to be changed. A value of the wrong type throws RegistryError.
std::optional<DetectedSimulator> DetectSimulator(const Registry &registry);

// The install path the registry holds for a simulator, nullopt when the key or value is absent
// (or for None). A value of the wrong type throws RegistryError.
std::optional<std::string> LookupInstallPath(const Registry &registry, Simulator simulator);

// installPath + "\Aircraft\" (FS9) or + "\SimObjects\Airplanes\" (FSX); empty for None.
std::string AircraftRoot(Simulator simulator, std::string_view installPath);

} // namespace skinwell
