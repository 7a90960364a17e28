// Installing packages into an FS9 aircraft against `cp -r` of the same livery folder, run as a
// child of this executable: packages of 100, 1,000 and 5,000 texture files of 4 KB, and one of 20
// files of 3 MB; each iteration installs and copies in turns, and the summary gives the median
// ratios and how the install's time grows with the number of files. Also the peak memory of an
// install (in a forked child, read with getrusage) against cp's and against an install of a small
// package.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "SideBySide.h"
#include "install/Install.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;

extern char **environ;

namespace {

constexpr std::size_t SmallFileSize = 4 * 1024;
constexpr std::size_t BigFileSize = 3 * 1024 * 1024;
constexpr std::size_t MemoryFileSize = 16 * 1024;
constexpr int BigFileCount = 20;

const std::string Descriptor = test::Crlf({"[fltsim.xx]", "title=Bench", "texture=C", "ui_variation=Bench",
                                           "productfolder=Bench-Jet", "description=Bench livery"});
const std::string Config = test::Crlf({"[fltsim.0]", "title=A", "texture=A", "", "[General]", "atc_type=X"});

void WriteFilled(const fs::path &path, std::size_t size)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::string chunk(std::min<std::size_t>(64 * 1024, size), '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((i * 131 + size) & 0xff);
    for (std::size_t written = 0; written < size; written += chunk.size())
        std::fwrite(chunk.data(), 1, std::min(chunk.size(), size - written), out);
    std::fclose(out);
}

std::string PackageName(int count, std::size_t size)
{
    return "Pkg" + std::to_string(count) + "x" + std::to_string(size);
}

// A prefix with FS9 and the product, the working folder with the packages in downloads/.
struct World {
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    fs::path work = tmp.MakeDir("work");
    test::WorkingDirGuard cwd{work};
    fs::path product = prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Bench_Jet";

    World() { fs::create_directories(product); }

    // downloads/<name>/ with the descriptor and `count` textures in texture.C, made once.
    const std::string &Package(int count, std::size_t fileSize)
    {
        static std::map<std::pair<int, std::size_t>, std::string> made;
        auto [it, fresh] = made.try_emplace({count, fileSize}, PackageName(count, fileSize));
        if (fresh) {
            tmp.Write("work/downloads/" + it->second + "/installerinfo.txt", Descriptor);
            const fs::path livery = tmp.MakeDir("work/downloads/" + it->second + "/texture.C");
            char name[32];
            for (int i = 0; i < count; ++i) {
                std::snprintf(name, sizeof name, "t%05d.bmp", i);
                WriteFilled(livery / name, fileSize);
            }
        }
        return it->second;
    }

    // Back to the aircraft before the install, so every run copies everything.
    void Reset()
    {
        fs::remove_all(product / "texture.C");
        fs::remove_all(tmp / "cp-target");
        tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Bench_Jet/aircraft.cfg", Config);
    }

    void Install(const std::string &package)
    {
        PackageState state;
        if (!InstallPackage("downloads\\" + package, Simulator::FS9, "C:\\FS9", state))
            std::abort();
    }

    // `sync -f` on the target file system: what makes cp's copy as durable as an install's.
    void SyncTarget()
    {
        const std::string target = (tmp / "cp-target").string();
        const char *argv[] = {"sync", "-f", target.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sync", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            std::abort();
        WaitForMaxRssKb(pid);
    }

    pid_t SpawnCp(const std::string &package)
    {
        const std::string from = (work / "downloads" / package / "texture.C").string();
        const std::string to = (tmp / "cp-target").string();
        const char *argv[] = {"cp", "-r", from.c_str(), to.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            std::abort();
        return pid;
    }

    static long WaitForMaxRssKb(pid_t pid)
    {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
        return usage.ru_maxrss;
    }

    // The install in a child of its own, so its peak is not mixed with the benchmark's.
    long InstallMaxRssKb(const std::string &package)
    {
        Reset();
        pid_t pid = fork();
        if (pid == 0) {
            Install(package);
            _exit(0);
        }
        return WaitForMaxRssKb(pid);
    }
};

World &TheWorld()
{
    static World world;
    return world;
}

void BM_InstallAgainstCp(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t size = static_cast<std::size_t>(state.range(1));
    World &world = TheWorld();
    const std::string &package = world.Package(count, size);
    bench::PairedTimes &times = bench::Cases().At(count, size);
    for (auto _ : state) {
        world.Reset();
        bench::TimeInTurns(
            times, [&] { world.Install(package); },
            [&] { World::WaitForMaxRssKb(world.SpawnCp(package)); });
        state.SetIterationTime(times.ours.back());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count * static_cast<int64_t>(size));
    state.counters["cp_ms"] = times.Tool() * 1e3;
    state.counters["install/cp"] = times.Ours() / times.Tool();
}
BENCHMARK(BM_InstallAgainstCp)
    ->Args({100, SmallFileSize})
    ->Args({1000, SmallFileSize})
    ->Args({5000, SmallFileSize})
    ->Args({BigFileCount, BigFileSize})
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// An install makes its copies durable before aircraft.cfg names them; against `cp -r` followed
// by `sync -f` on the same file system, which makes the same data durable.
std::map<std::pair<int, std::size_t>, bench::PairedTimes> &DurableTimes()
{
    static std::map<std::pair<int, std::size_t>, bench::PairedTimes> times;
    return times;
}

void BM_InstallAgainstCpAndSync(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::size_t size = static_cast<std::size_t>(state.range(1));
    World &world = TheWorld();
    const std::string &package = world.Package(count, size);
    bench::PairedTimes &times = DurableTimes()[{count, size}];
    // Nothing of the packages' making is left for either to write back.
    sync();
    for (auto _ : state) {
        world.Reset();
        sync();
        bench::TimeInTurns(
            times, [&] { world.Install(package); },
            [&] {
                World::WaitForMaxRssKb(world.SpawnCp(package));
                world.SyncTarget();
            });
        state.SetIterationTime(times.ours.back());
    }
    state.counters["cp_sync_ms"] = times.Tool() * 1e3;
    state.counters["install/cp+sync"] = times.Ours() / times.Tool();
}
BENCHMARK(BM_InstallAgainstCpAndSync)
    ->Args({1000, SmallFileSize})
    ->Args({BigFileCount, BigFileSize})
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

void BM_InstallPeakMemory(benchmark::State &state)
{
    World &world = TheWorld();
    const std::string &big = world.Package(BigFileCount, BigFileSize);
    const std::string &small = world.Package(BigFileCount, MemoryFileSize);
    long bigKb = 0, smallKb = 0, cpKb = 0;
    for (auto _ : state) {
        bigKb = world.InstallMaxRssKb(big);
        smallKb = world.InstallMaxRssKb(small);
        world.Reset();
        cpKb = World::WaitForMaxRssKb(world.SpawnCp(big));
    }
    state.counters["install_60MB_maxrss_kB"] = static_cast<double>(bigKb);
    state.counters["install_320kB_maxrss_kB"] = static_cast<double>(smallKb);
    state.counters["cp_maxrss_kB"] = static_cast<double>(cpKb);
    state.counters["60MB/320kB"] = static_cast<double>(bigKb) / static_cast<double>(smallKb);
    state.counters["install/cp"] = static_cast<double>(bigKb) / static_cast<double>(cpKb);
}
BENCHMARK(BM_InstallPeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::Cases().Print("InstallPackage / cp -r", SmallFileSize, "InstallPackage", "cp -r");
    for (const auto &[key, times] : DurableTimes()) {
        const std::string label = "InstallPackage / cp -r + sync -f, " + std::to_string(key.first) + " x " +
                                  std::to_string(key.second / 1024) + " KB";
        bench::PrintPair(label.c_str(), times);
    }
    benchmark::Shutdown();
    return 0;
}
