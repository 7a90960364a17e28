#pragma once
// Zips that arrive in the downloads folder while the window is open (a browser's download, a copy
// from the file manager), told apart from ones still being written.
//
// A zip is complete when its size and modification time have stayed the same from one look to a
// look at least `settle` later and it opens as a zip (a zip's directory is written last, so one
// that is still being written does not open). One that does not open is taken too once it has
// stayed the same for `giveUp`: it is damaged or no zip at all, and bringing it in says why. A
// zip that was taken is not taken again while it stays as it is. An empty file is passed over: it
// is the name a browser holds for a download that it writes elsewhere.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace skinwell {

class ArrivingZips {
public:
    using Clock = std::chrono::steady_clock;

    ArrivingZips(std::chrono::milliseconds settle, std::chrono::milliseconds giveUp);

    struct Look {
        std::vector<std::filesystem::path> ready; // complete zips to bring in, by name
        bool waiting = false;                     // others may become ready: look again later
    };
    // Looks at the regular files named *.zip (without regard to case) in the folder (a native
    // path), at the time now. A zip it gives is taken: it is not given again until it changes.
    Look LookAt(const std::filesystem::path &folder, Clock::time_point now);
    // A zip brought in by other means (dropped from the folder onto the window): not to be
    // brought in again while it stays as it is.
    void Taken(const std::filesystem::path &zip);

private:
    struct Seen {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified;
        Clock::time_point since; // seen like this since
        bool taken = false;
    };
    static bool Stat(const std::filesystem::path &file, Seen &seen);

    std::chrono::milliseconds settle_, giveUp_;
    std::map<std::filesystem::path, Seen> seen_;
};

// Whether the file (a native path) opens as a zip archive: its directory can be read.
bool OpensAsZip(const std::filesystem::path &archive);

} // namespace skinwell
