#pragma once
// Real zip files for tests, written with libzip. Entry names are stored as the bytes given:
// without the UTF-8 flag (as Windows tools write Windows-1252 names) unless asked for.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skinwell::test {

struct ZipEntryOptions {
    enum class Attributes { Unix, Dos };
    Attributes attributes = Attributes::Unix;
    bool readOnly = false;
    bool utf8Flag = false; // the name is UTF-8 and says so
    bool store = false;    // stored instead of deflated
};

class ZipMaker {
public:
    // A folder entry ("P1/"; the slash is added when missing).
    ZipMaker &Folder(std::string name, ZipEntryOptions options = {});
    ZipMaker &File(std::string name, std::string bytes, ZipEntryOptions options = {});
    // A Unix symbolic link entry whose data is the target.
    ZipMaker &Symlink(std::string name, std::string target);
    // A deflated entry of realSize bytes whose headers state statedSize.
    ZipMaker &Bomb(std::string name, std::uint64_t statedSize, std::uint64_t realSize);

    // Writes the archive (replacing the file); throws std::runtime_error on failure.
    void Write(const std::filesystem::path &zipPath) const;

private:
    struct Entry {
        enum class Kind { Folder, File, Symlink, Bomb } kind;
        std::string name;
        std::string bytes;
        ZipEntryOptions options;
        std::uint64_t statedSize = 0;
    };
    std::vector<Entry> entries_;
};

// Cuts the file to its first `keep` bytes.
void TruncateFile(const std::filesystem::path &path, std::uintmax_t keep);

} // namespace skinwell::test
