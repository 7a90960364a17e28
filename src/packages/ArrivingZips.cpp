#include "packages/ArrivingZips.h"

#include "catalogue/ZipLibrary.h"
#include "platform/FileInfo.h"
#include "platform/WinPath.h"

namespace fs = std::filesystem;

namespace skinwell {

namespace {

bool IsZipName(const fs::path &name)
{
    const std::string text = name.string();
    if (text.size() <= 4)
        return false;
    std::string tail = text.substr(text.size() - 4);
    for (char &c : tail)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return tail == ".zip";
}

} // namespace

ArrivingZips::ArrivingZips(std::chrono::milliseconds settle, std::chrono::milliseconds giveUp)
    : settle_(settle), giveUp_(giveUp)
{
}

bool ArrivingZips::Stat(const fs::path &file, Seen &seen)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || status.type() != fs::file_type::regular)
        return false;
    seen.size = fs::file_size(file, ec);
    if (ec)
        return false;
    const std::optional<fs::file_time_type> modified = ModifiedTime(file);
    if (!modified)
        return false;
    seen.modified = *modified;
    return true;
}

ArrivingZips::Look ArrivingZips::LookAt(const fs::path &folder, Clock::time_point now)
{
    Look look;
    std::map<fs::path, Seen> seen;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        Seen current;
        // An empty file is no zip yet: a browser makes the name so while it downloads into a
        // file of its own, which takes the name once whole (the change that brings a new look).
        if (!IsZipName(name) || !Stat(it->path(), current) || current.size == 0)
            continue;
        const auto before = seen_.find(name);
        if (before == seen_.end() || before->second.size != current.size ||
            before->second.modified != current.modified) {
            current.since = now; // new, or still being written
            seen.emplace(name, current);
            look.waiting = true;
            continue;
        }
        current = before->second;
        const auto still = now - current.since;
        if (!current.taken) {
            if ((still >= settle_ && OpensAsZip(folder / name)) || still >= giveUp_) {
                current.taken = true;
                look.ready.push_back(name);
            } else {
                look.waiting = true;
            }
        }
        seen.emplace(name, current);
    }
    // A folder that cannot be read has nothing to bring in now; the next change looks again.
    seen_ = std::move(seen);
    return look;
}

void ArrivingZips::Taken(const fs::path &zip)
{
    Seen current;
    if (!Stat(zip, current))
        return;
    current.since = Clock::now();
    current.taken = true;
    seen_[zip.filename()] = current;
}

bool OpensAsZip(const fs::path &archive)
{
    if (!Zip().error.empty())
        return false;
    int error = 0;
    zip_t *opened = Zip().open(NativeBytes(archive).c_str(), ZIP_RDONLY, &error);
    if (!opened)
        return false;
    Zip().discard(opened);
    return true;
}

} // namespace skinwell
