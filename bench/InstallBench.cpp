// Installing a package with 60 MB of textures (20 files of 3 MB) into an FS9 aircraft, against
// `cp -r` of the same livery folder; and the peak memory of an install (in a forked child, read
// with getrusage) against cp's and against an install of a small package.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "install/Install.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;

extern char **environ;

namespace {

constexpr int FileCount = 20;
constexpr std::size_t BigFileSize = 3 * 1024 * 1024;
constexpr std::size_t SmallFileSize = 16 * 1024;

const std::string Descriptor = test::Crlf({"[fltsim.xx]", "title=Bench", "texture=C", "ui_variation=Bench",
                                           "productfolder=Bench-Jet", "description=Bench livery"});
const std::string Config = test::Crlf({"[fltsim.0]", "title=A", "texture=A", "", "[General]", "atc_type=X"});

void WriteFilled(const fs::path &path, std::size_t size)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::string chunk(64 * 1024, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((i * 131 + size) & 0xff);
    for (std::size_t written = 0; written < size; written += chunk.size())
        std::fwrite(chunk.data(), 1, std::min(chunk.size(), size - written), out);
    std::fclose(out);
}

// A prefix with FS9, the working folder with downloads/Big (60 MB) and downloads/Small.
struct World {
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    fs::path work = tmp.MakeDir("work");
    test::WorkingDirGuard cwd{work};
    fs::path product = prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Bench_Jet";

    World()
    {
        MakePackage("Big", BigFileSize);
        MakePackage("Small", SmallFileSize);
        fs::create_directories(product);
    }

    void MakePackage(const std::string &name, std::size_t fileSize)
    {
        tmp.Write("work/downloads/" + name + "/installerinfo.txt", Descriptor);
        const fs::path livery = tmp.MakeDir("work/downloads/" + name + "/texture.C");
        for (int i = 0; i < FileCount; ++i)
            WriteFilled(livery / ("texture" + std::to_string(i) + ".bmp"), fileSize);
    }

    // Back to the aircraft before the install, so every run copies everything.
    void Reset()
    {
        fs::remove_all(product / "texture.C");
        fs::remove_all(tmp / "cp-target");
        tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Bench_Jet/aircraft.cfg", Config);
    }

    void Install(const char *package)
    {
        PackageState state;
        if (!InstallPackage(std::string("downloads\\") + package, Simulator::FS9, "C:\\FS9", state))
            std::abort();
    }

    pid_t SpawnCp()
    {
        const std::string from = (work / "downloads/Big/texture.C").string();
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
    long InstallMaxRssKb(const char *package)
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

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Install60MBAgainstCp(benchmark::State &state)
{
    World &world = TheWorld();
    double installTotal = 0, cpTotal = 0;
    for (auto _ : state) {
        world.Reset();
        auto start = std::chrono::steady_clock::now();
        world.Install("Big");
        auto installed = std::chrono::steady_clock::now();
        World::WaitForMaxRssKb(world.SpawnCp());
        auto copied = std::chrono::steady_clock::now();
        installTotal += Seconds(installed - start);
        cpTotal += Seconds(copied - installed);
        state.SetIterationTime(Seconds(installed - start));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileCount * BigFileSize);
    state.counters["install_ms"] = benchmark::Counter(installTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["cp_ms"] = benchmark::Counter(cpTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["install/cp"] = installTotal / cpTotal;
}
BENCHMARK(BM_Install60MBAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_InstallPeakMemory(benchmark::State &state)
{
    World &world = TheWorld();
    long big = 0, small = 0, cp = 0;
    for (auto _ : state) {
        big = world.InstallMaxRssKb("Big");
        small = world.InstallMaxRssKb("Small");
        world.Reset();
        cp = World::WaitForMaxRssKb(world.SpawnCp());
    }
    state.counters["install_60MB_maxrss_kB"] = static_cast<double>(big);
    state.counters["install_320kB_maxrss_kB"] = static_cast<double>(small);
    state.counters["cp_maxrss_kB"] = static_cast<double>(cp);
    state.counters["60MB/320kB"] = static_cast<double>(big) / static_cast<double>(small);
    state.counters["install/cp"] = static_cast<double>(big) / static_cast<double>(cp);
}
BENCHMARK(BM_InstallPeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
