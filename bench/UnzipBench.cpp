// Unpacking livery archives against `unzip -q`: archives of 100, 1,000, 5,000 and 50,000 texture
// files of 4 KB in one folder (a big livery, or an archive of several), and one of 20 files of
// 5 MB. Each iteration unpacks the archive with ExtractArchive and with unzip into fresh folders,
// in turns; the summary gives the median ratios and how the time grows with the number of files.
// Then the peak resident size of ExtractArchive alone (this executable run as a child for it)
// and of unzip, at 100, 5,000 and 50,000 files, and how much more it is at more files than at 100.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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
    ->Args({50000, SmallFileSize})
    ->Args({20, BigFileSize})
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// The peak resident size of the two, each run as a child process: the medians of three runs.
void UnpackMemory()
{
    Archives &archives = TheArchives();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string peakFile = (archives.dir / "peak.txt").string();
    std::printf("\npeak resident size of unpacking (ExtractArchive alone / unzip -q, medians of 3):\n");
    double oursAt100 = 0;
    for (const int count : {100, 5000, 50000}) {
        const std::string archive = archives.Get(count, SmallFileSize).string();
        std::vector<double> ours, theirs;
        bool ok = true;
        for (int run = 0; run < 3; ++run) {
            const fs::path oursDir = archives.Fresh("ours"), unzipDir = archives.Fresh("unzip");
            const bench::ChildRun a = bench::PeakOf(self, peakFile, {self, "--extract", archive, oursDir.string()});
            const bench::ChildRun b = bench::PeakOf(self, peakFile, {"unzip", "-q", archive, "-d", unzipDir.string()});
            ok = ok && a.status == 0 && b.status == 0;
            ours.push_back(static_cast<double>(a.peakKilobytes) / 1024);
            theirs.push_back(static_cast<double>(b.peakKilobytes) / 1024);
        }
        const std::string label = std::to_string(count) + " files of 4 KB";
        if (!ok) {
            std::printf("%-40s (a run failed)\n", label.c_str());
            continue;
        }
        const double o = bench::Median(ours), t = bench::Median(theirs);
        if (count == 100)
            oursAt100 = o;
        std::printf("%-40s %8.1f MB / %8.1f MB = %6.2f   ExtractArchive %+.1f MB against 100 files\n", label.c_str(), o,
                    t, o / t, o - oursAt100);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The child runs of the memory comparison.
    if (bench::PeakHelperMain(argc, argv))
        return 0;
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0)
        return ExtractArchive(argv[2], argv[3]).extracted > 0 ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::Cases().Print("ExtractArchive / unzip -q", SmallFileSize, "ExtractArchive", "unzip -q");
    UnpackMemory();
    benchmark::Shutdown();
    return 0;
}
