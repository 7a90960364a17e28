// Removing a livery from a 2,000-section aircraft.cfg as the removal panel does (RemoveLivery: the
// file read under its lock, the livery checked, the section cut, the rest renumbered and saved),
// against reading the file and replacing another with its bytes (written beside it, fsync-ed and
// renamed over it): once as the program runs it, with its change journal (the earlier bytes'
// length and digest and the folder to delete, written beside the file and synced before the save
// replaces it, so that a kill or a power cut can be repaired), and once with the
// journal off, which leaves the aircraft.cfg work alone. And listing, removing and renumbering
// alone, in memory, against reading the file. Prints the ratios and the most heap memory held at
// once, against the file's size, at the end.
#include "aircraftcfg/FltsimRemoval.h"
#include "install/ChangeJournal.h"
#include "install/LiveryRemoval.h"
#include "support/TempDir.h"

#include "HeapPeak.h"
#include "LargeConfig.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace skinwell {
namespace {

using bench::LargeConfigText;
using bench::MinorFaults;

constexpr int kChosen = bench::kConfigSections / 2;

struct World {
    test::TempDir dir;
    std::string product;     // the aircraft's folder, whose aircraft.cfg the removal changes
    std::string config;
    std::string source;      // what the plain read and replace reads
    std::string plainTarget; // and writes
    World()
    {
        config = dir.Write("ZVR_Jet/aircraft.cfg", LargeConfigText()).string();
        product = (dir / "ZVR_Jet").string();
        source = dir.Write("aircraft.cfg", LargeConfigText()).string();
        plainTarget = (dir / "plain.cfg").string();
    }
    // The aircraft.cfg as it was before the removal; not timed.
    void Reset() const { bench::WriteWhole(config, LargeConfigText(), false); }
};

World &TheWorld()
{
    static World world;
    return world;
}

void RemoveChosen(const World &w)
{
    if (!RemoveLivery(w.product, kChosen, "Livery " + std::to_string(kChosen) + " scheme"))
        throw std::runtime_error("the livery was not removed");
}

void RemoveChosenWithoutJournal(const World &w)
{
    SetChangeJournalEnabled(false);
    RemoveChosen(w);
    SetChangeJournalEnabled(true);
}

void ListRemoveRenumber(const std::string &text)
{
    const std::vector<std::string> liveries = ListUiVariations(text);
    std::optional<RemovedSection> removed = RemoveFltsimSection(text, static_cast<int>(liveries.size() / 2));
    benchmark::DoNotOptimize(RenumberFltsimSections(std::move(removed->configText)));
}

void ReadReplace(const World &w) { bench::WriteReplacing(w.plainTarget, bench::ReadWhole(w.source)); }

void BM_RemoveLivery(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state) {
        RemoveChosen(w);
        state.PauseTiming();
        w.Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveLivery)->Unit(benchmark::kMicrosecond);

void BM_RemoveLiveryWithoutJournal(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state) {
        RemoveChosenWithoutJournal(w);
        state.PauseTiming();
        w.Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveLiveryWithoutJournal)->Unit(benchmark::kMicrosecond);

void BM_ListRemoveRenumber(benchmark::State &state)
{
    const long faultsBefore = MinorFaults();
    const std::string &text = LargeConfigText();
    for (auto _ : state)
        ListRemoveRenumber(text);
    state.counters["faults/iter"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListRemoveRenumber)->Unit(benchmark::kMicrosecond);

void BM_ReadFile(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::ReadWhole(w.source));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMicrosecond);

void BM_ReadWriteFsyncRename(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state)
        ReadReplace(w);
}
BENCHMARK(BM_ReadWriteFsyncRename)->Unit(benchmark::kMicrosecond);

void Run(std::vector<std::string> arguments)
{
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
}

// A livery of 1,000 files of 4 KB removed by the program (the section cut and saved, the folder
// deleted, made durable, through its journal) against `rm -r` of the same folder followed by
// `sync -f` on the same file system, in turns.
void RemovalAgainstRmAndSync()
{
    test::TempDir dir;
    const std::string product = (dir / "ZVR_Bench_Jet").string();
    const std::string section = "[fltsim.0]\r\ntitle=Bench\r\ntexture=C\r\nui_variation=Bench\r\n\r\n[General]\r\n";
    const std::string bytes(4096, 'x');
    auto lay = [&](const std::string &folder) {
        char name[32];
        for (int i = 0; i < 1000; ++i) {
            std::snprintf(name, sizeof name, "/t%05d.bmp", i);
            dir.Write(folder + name, bytes);
        }
    };
    bench::PairedTimes times;
    for (int turn = 0; turn < 9; ++turn) {
        dir.Write("ZVR_Bench_Jet/aircraft.cfg", section);
        lay("ZVR_Bench_Jet/texture.C");
        lay("rm-target");
        sync();
        bench::TimeInTurns(
            times, [&] {
                if (!RemoveLivery(product, 0, "Bench"))
                    std::abort();
            },
            [&] {
                Run({"rm", "-r", (dir / "rm-target").string()});
                Run({"sync", "-f", dir.Path().string()});
            });
    }
    bench::PrintPair("RemoveLivery 1,000 x 4 KB / rm -r + sync -f", times);
}

} // namespace
} // namespace skinwell

int main(int argc, char **argv)
{
    using namespace skinwell;
    return bench::RunConfigBenchmarks(argc, argv, [](const bench::RatioReporter &reporter) {
        reporter.PrintRatio("removal with its journal / read + write + fsync + rename", "BM_RemoveLivery",
                            "BM_ReadWriteFsyncRename");
        reporter.PrintRatio("list + remove + renumber + save / read + write + fsync + rename",
                            "BM_RemoveLiveryWithoutJournal", "BM_ReadWriteFsyncRename");
        reporter.PrintRatio("list + remove + renumber / reading the file", "BM_ListRemoveRenumber", "BM_ReadFile");
        // Writing to a file of this disk varies from run to run: the two also take turns, and
        // their medians are compared.
        const World &w = TheWorld();
        bench::PairedTimes journaled, plain, folderSynced;
        for (int turn = 0; turn < 300; ++turn) {
            w.Reset();
            bench::TimeInTurns(journaled, [&] { RemoveChosen(w); }, [&] { ReadReplace(w); });
            w.Reset();
            bench::TimeInTurns(plain, [&] { RemoveChosenWithoutJournal(w); }, [&] { ReadReplace(w); });
            w.Reset();
            // The program's save also makes the rename last (an fsync of the folder).
            bench::TimeInTurns(folderSynced, [&] { RemoveChosenWithoutJournal(w); },
                               [&] { bench::WriteReplacing(w.plainTarget, bench::ReadWhole(w.source), true); });
        }
        bench::PrintPair("removal with its journal / read + write + fsync + rename", journaled);
        bench::PrintPair("list + remove + renumber + save / read + write + fsync + rename", plain);
        bench::PrintPair("list + remove + renumber + save / the same + fsync of the folder", folderSynced);

        const double size = static_cast<double>(LargeConfigText().size());
        w.Reset();
        const std::size_t journaledPeak = bench::PeakAbove([&] { RemoveChosen(w); });
        w.Reset();
        const std::size_t removalPeak = bench::PeakAbove([&] { RemoveChosenWithoutJournal(w); });
        const std::size_t memoryPeak = bench::PeakAbove([&] { ListRemoveRenumber(LargeConfigText()); });
        const std::size_t readPeak = bench::PeakAbove([&] { ReadReplace(w); });
        std::printf("most heap held at once, against the file's size:\n");
        std::printf("  removal with its journal                 %8zu KiB = %5.2f x\n", journaledPeak >> 10, journaledPeak / size);
        std::printf("  list + remove + renumber + save          %8zu KiB = %5.2f x\n", removalPeak >> 10, removalPeak / size);
        std::printf("  list + remove + renumber, in memory      %8zu KiB = %5.2f x\n", memoryPeak >> 10, memoryPeak / size);
        std::printf("  read + write + fsync + rename            %8zu KiB = %5.2f x\n", readPeak >> 10, readPeak / size);
        RemovalAgainstRmAndSync();
    });
}
