// Unpacking livery archives against `unzip -q`: archives of 100, 1,000 and 5,000 texture files
// of 4 KB in one folder (a big livery, or an archive of several), and one of 20 files of 5 MB.
// Each iteration unpacks the archive with ExtractArchive and with unzip into fresh folders, in
// turns; the summary gives the median ratios and how the time grows with the number of files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "RatioReport.h"
#include "SideBySide.h"
#include "TextureBytes.h"
#include "catalogue/Unzip.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;
using namespace skinwell;

namespace {

constexpr std::size_t SmallFileSize = 4 * 1024;
constexpr std::size_t BigFileSize = 5 * 1024 * 1024;

struct Archives {
    test::TempDir dir;
    std::map<std::pair<int, std::size_t>, fs::path> made;

    // A package "Big Jet" with its descriptor and `count` textures in texture.Big.
    const fs::path &Get(int count, std::size_t size)
    {
        auto [it, fresh] = made.try_emplace({count, size});
        if (fresh) {
            it->second = dir / ("pack-" + std::to_string(count) + "x" + std::to_string(size) + ".zip");
            std::uint64_t x = bench::TextureSeed;
            test::ZipMaker zip;
            zip.File("Big Jet/installerinfo.txt", "productfolder=Jet\r\ntexture=Big\r\n");
            char name[64];
            for (int i = 0; i < count; ++i) {
                std::snprintf(name, sizeof name, "Big Jet/texture.Big/t%05d.bmp", i);
                zip.File(name, bench::TextureBytes(size, x));
            }
            zip.Write(it->second);
        }
        return it->second;
    }

    fs::path Fresh(const char *name) const
    {
        fs::path folder = dir / name;
        fs::remove_all(folder);
        fs::create_directory(folder);
        return folder;
    }
};

Archives &TheArchives()
{
    static Archives archives;
    return archives;
}

void BM_UnpackAgainstUnzip(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t size = static_cast<std::size_t>(state.range(1));
    Archives &archives = TheArchives();
    const fs::path &archive = archives.Get(count, size);
    bench::PairedTimes &times = bench::Cases().At(count, size);
    for (auto _ : state) {
        const fs::path ours = archives.Fresh("ours"), theirs = archives.Fresh("unzip");
        bool ok = true;
        bench::TimeInTurns(
            times,
            [&] { ok = ExtractArchive(archive.string(), ours.string()).extracted == count + 1 && ok; },
            [&] { ok = bench::RunChild({"unzip", "-q", archive.string(), "-d", theirs.string()}).status == 0 && ok; });
        if (!ok)
            state.SkipWithError("an unpack failed");
        state.SetIterationTime(times.ours.back());
    }
    state.counters["unzip_ms"] = times.Tool() * 1e3;
    state.counters["ours/unzip"] = times.Ours() / times.Tool();
}
BENCHMARK(BM_UnpackAgainstUnzip)
    ->Args({100, SmallFileSize})
    ->Args({1000, SmallFileSize})
    ->Args({5000, SmallFileSize})
    ->Args({20, BigFileSize})
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::Cases().Print("ExtractArchive / unzip -q", SmallFileSize, "ExtractArchive", "unzip -q");
    benchmark::Shutdown();
    return 0;
}
