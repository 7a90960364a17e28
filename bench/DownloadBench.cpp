// Downloading a 200 MB body from the loopback server against `curl -s -o`, and unpacking a
// 100 MB archive against `unzip -q`: times, and the peak memory of each as a child process.
// The downloads write 200 MB each to the disk, whose write-back makes single runs uneven: ours and
// curl take turns, in alternating order, and the medians are compared.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "RatioReport.h"
#include "SideBySide.h"
#include "TextureBytes.h"
#include "catalogue/Http.h"
#include "catalogue/SizeText.h"
#include "catalogue/Unzip.h"
#include "platform/FileOps.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;
using namespace skinwell;

namespace {

// 200 MiB is 209,715,200 bytes; the ll suffix makes the product 64-bit from the start.
constexpr std::int64_t DownloadSize = 200ll * 1024 * 1024;

// Members are destroyed in reverse order, so the folder made first goes last, after the server has
// ended.
struct World {
    test::TempDir dir;
    test::HttpServer server;
    std::string url;
    fs::path archive;

    World()
    {
        test::HttpResponse body;
        body.body = std::string("ZVR livery texture data 0123456789abcdefghijklmnopqrstuvwxyz\n");
        // The short line above is only the pattern. CompareDownloads expects both saved files to
        // be exactly this long.
        body.repeatTo = DownloadSize;
        server.Serve("/skinwell/archives/big.zip", body);
        url = server.Url("/skinwell/archives/big.zip");

        archive = dir / "pack.zip";
        test::ZipMaker zip;
        std::uint64_t x = bench::TextureSeed;
        // Four packages of one text file and ten textures make 4 x 11 = 44 files, the count that
        // BM_ExtractArchive checks. The textures come to 40 x 4,600 KiB, about 180 MiB unpacked.
        for (int p = 0; p < 4; ++p) {
            std::string package = "Package" + std::to_string(p);
            zip.File(package + "/installerinfo.txt", "productfolder=Jet\r\nlivery=Red\r\n");
            for (int f = 0; f < 10; ++f)
                zip.File(package + "/texture.red/t" + std::to_string(f) + ".bmp",
                         bench::TextureBytes(4600 * 1024, x));
        }
        zip.Write(archive);
    }
};

// Built at the first call, which makes the archive and sets up the server; later calls share both.
World &TheWorld()
{
    static World world;
    return world;
}

// What the download handler does per chunk: the label's two figures and the bar's position.
void DownloadOnce(const std::string &url, const std::string &path)
{
    std::string label;
    int bar = 0;
    OutputFile file(path);
    HttpDownload(url, file, [&](std::int64_t downloaded, std::int64_t total) {
        label = TransferLabel(downloaded, total);
        bar = ProgressPosition(downloaded, total);
    }, WithoutFetchLimits({})); // a livery archive, as the download handler fetches it
    // The callback overwrites these two on each call. Handing over the last values keeps the
    // compiler from dropping the work that made them.
    benchmark::DoNotOptimize(label.data());
    benchmark::DoNotOptimize(bar);
}

// HttpDownload in this process and `curl -s -o` as a child, in turns; prints the medians.
void CompareDownloads(int rounds)
{
    World &w = TheWorld();
    const std::string ours = (w.dir / "ours.zip").string(), theirs = (w.dir / "curl.zip").string();
    bench::PairedTimes times;
    // Once set, this stays set, and the || in the lambda below then skips starting curl in the
    // rounds that remain.
    bool curlFailed = false;
    for (int round = 0; round < rounds; ++round)
        bench::TimeInTurns(
            times, [&] { DownloadOnce(w.url, ours); },
            [&] { curlFailed = curlFailed || bench::RunChild({"curl", "-s", "-o", theirs, w.url}).status != 0; });
    // The order matters: file_size throws when a file does not exist, so a failed curl is ruled
    // out before its output is measured.
    if (curlFailed || fs::file_size(ours) != static_cast<std::uintmax_t>(DownloadSize) ||
        fs::file_size(theirs) != static_cast<std::uintmax_t>(DownloadSize)) {
        std::printf("HttpDownload 200 MB / curl -s -o: a download failed\n");
        return;
    }
    bench::PrintPair("HttpDownload 200 MB / curl -s -o", times);
}

// Gives an empty folder whatever an earlier iteration left there. remove_all accepts a missing
// folder, and create_directory needs just the one level because the parent is the world's own
// folder.
fs::path FreshFolder(const char *name)
{
    fs::path folder = TheWorld().dir / name;
    fs::remove_all(folder);
    fs::create_directory(folder);
    return folder;
}

void BM_ExtractArchive(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state) {
        // Deleting the previous run's 44 files is kept out of the measured time.
        state.PauseTiming();
        fs::path out = FreshFolder("ours");
        state.ResumeTiming();
        if (ExtractArchive(w.archive.string(), out.string()).extracted != 44)
            state.SkipWithError("not every file extracted");
    }
}
// Wall-clock time is used because unzip works in a child process, whose processor time is not
// counted as this one's. Both benchmarks use the same clock and three iterations, so their ratio
// compares like with like.
BENCHMARK(BM_ExtractArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_UnzipTool(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state) {
        state.PauseTiming();
        fs::path out = FreshFolder("unzip");
        state.ResumeTiming();
        // RunChild passes the arguments as a list, and a status other than 0 marks the benchmark
        // as failed.
        if (bench::RunChild({"unzip", "-q", w.archive.string(), "-d", out.string()}).status != 0)
            state.SkipWithError("unzip failed");
    }
}
BENCHMARK(BM_UnzipTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// The same executable serves as benchmark and as measured child. The child modes are tried first
// and return before TheWorld() is called, so a child neither starts a server nor builds the
// archive, and its peak memory is that of the transfer or the unpacking.
int main(int argc, char **argv)
{
    // Child runs for the peak-memory comparison.
    if (bench::PeakHelperMain(argc, argv))
        return 0;
    // Four arguments are the program, the mode, the source and the destination.
    if (argc == 4 && std::strcmp(argv[1], "--download") == 0) {
        DownloadOnce(argv[2], argv[3]);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0)
        return ExtractArchive(argv[2], argv[3]).extracted > 0 ? 0 : 1;

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    World &w = TheWorld();
    std::printf("\narchive %.1f MB, body %lld MB\n", static_cast<double>(fs::file_size(w.archive)) / 1048576.0,
                static_cast<long long>(DownloadSize >> 20));
    std::printf("time ratios (ours / tool):\n");
    CompareDownloads(15);
    reporter.PrintRatio("ExtractArchive / unzip -q", "BM_ExtractArchive", "BM_UnzipTool");

    std::printf("peak memory as a child process (ours / tool):\n");
    // On Linux this link names the running executable, so the child can be started however this
    // process was called.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string peakFile = (w.dir / "peak.txt").string();
    auto peak = [&](const std::vector<std::string> &command) { return bench::PeakOf(self, peakFile, command); };
    bench::PrintMemory("HttpDownload 200 MB / curl -s -o",
                       peak({self, "--download", w.url, (w.dir / "ours.zip").string()}),
                       peak({"curl", "-s", "-o", (w.dir / "curl.zip").string(), w.url}));
    // Both folders still hold files from the timed runs; emptying them makes each tool write
    // everything anew.
    fs::path ours = FreshFolder("ours"), unzip = FreshFolder("unzip");
    bench::PrintMemory("ExtractArchive / unzip -q", peak({self, "--extract", w.archive.string(), ours.string()}),
                       peak({"unzip", "-q", w.archive.string(), "-d", unzip.string()}));
    benchmark::Shutdown();
    return 0;
}
