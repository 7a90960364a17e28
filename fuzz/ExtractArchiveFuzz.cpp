// Unpacking an arbitrary archive: never a crash, never a byte or a link outside the extract folder,
// and an archive that does not open as a zip writes nothing.
//
// Input: the archive's bytes. Each run writes it to a scratch folder, unpacks it three levels down
// and looks at what appeared on every level.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzCheck.h"
#include "catalogue/Unzip.h"

using namespace skinwell;
namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path root; // root/archive.zip, root/a/b/out
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "skinwell-unzipfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Everything below is writable again, so a restored read-only attribute cannot block the clean-up.
void RemoveAll(const fs::path &dir)
{
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

bool HoldsOnly(const fs::path &dir, const std::string &a, const std::string &b = {})
{
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != a && name != b)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    static Scratch scratch;
    const fs::path archive = scratch.root / "archive.zip";
    const fs::path out = scratch.root / "a" / "b" / "out";
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(out);

    const UnzipResult result = ExtractArchive(archive.string(), out.string());

    FUZZ_CHECK(HoldsOnly(scratch.root, "archive.zip", "a"));
    FUZZ_CHECK(HoldsOnly(scratch.root / "a", "b"));
    FUZZ_CHECK(HoldsOnly(scratch.root / "a" / "b", "out"));
    FUZZ_CHECK(result.extracted >= 0 && result.skipped >= 0);
    if (!result.readable)
        FUZZ_CHECK(result.extracted == 0 && fs::is_empty(out));
    std::uintmax_t written = 0;
    int files = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(out, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        FUZZ_CHECK(!it->is_symlink());
        if (it->is_regular_file()) {
            written += it->file_size();
            ++files;
        }
    }
    FUZZ_CHECK(files == result.extracted);
    // Deflate expands at most about 1032 to 1; anything beyond that came from nowhere.
    FUZZ_CHECK(written <= 1100 * static_cast<std::uintmax_t>(size) + 1024);

    RemoveAll(scratch.root / "a");
    return 0;
}
