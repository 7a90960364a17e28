/*
 * Builds a throwaway home folder and fills it with Wine prefixes and adapted fixture files. Paths
 * given to its writers are relative to that home, and file writes end in Write. MakeSteamFsx
 * combines the other steps into a whole Steam library.
 */
#include "support/HomeWorld.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace skinwell::test {

namespace {

void ReplaceAll(std::string &text, const std::string &from, const std::string &to)
{
    // The search resumes after the inserted text, so a replacement that itself contains the
    // searched text is not replaced again. The searched text must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

HomeWorld::HomeWorld() : home_(tmp_.MakeDir("home")), env_(home_) {}

fs::path HomeWorld::Write(const std::string &relative, std::string_view bytes) const
{
    return tmp_.Write("home/" + relative, bytes);
}

fs::path HomeWorld::MakePrefix(const std::string &relative) const
{
    const fs::path prefix = home_ / relative;
    fs::create_directories(prefix / "drive_c");
    fs::create_directories(prefix / "dosdevices");
    // The relative target is resolved from dosdevices, so it leads to the drive_c beside it.
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
    return prefix;
}

std::string HomeWorld::ZPath(const fs::path &path)
{
    std::string windows = "Z:" + path.string();
    for (char &c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

fs::path HomeWorld::CopyFixture(const std::string &fixture, const std::string &relative) const
{
    std::string text = ReadFile(FixturePath(fixture));
    // An empty fixture counts as a missing one.
    if (text.empty())
        throw std::runtime_error("no fixture " + fixture);
    ReplaceAll(text, RegEscape("Z:\\home\\pilot"), RegEscape(ZPath(home_)));
    ReplaceAll(text, "/home/pilot", home_.string());
    return Write(relative, text);
}

fs::path HomeWorld::MakeSteamFsx(const std::string &library, int lockTime) const
{
    const std::string compat = library + "/steamapps/compatdata/314160";
    const fs::path pfx = MakePrefix(compat + "/pfx");
    CopyFixture("steam/appmanifest_314160.acf", library + "/steamapps/appmanifest_314160.acf");
    Write(compat + "/version", "8.0-5\n");
    if (lockTime != 0) {
        const fs::path lock = Write(compat + "/pfx.lock", "");
        // A negative lockTime dates the lock in the past: -60 makes it a minute old.
        fs::last_write_time(lock, fs::file_time_type::clock::now() + std::chrono::seconds(lockTime));
    }
    return pfx;
}

} // namespace skinwell::test
