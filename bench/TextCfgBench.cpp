// Loading, inserting into and saving a 2,000-section aircraft.cfg, against reading the file, writing
// it to another file and fsync-ing that (SaveTextFile makes its write last too), and against copying
// it with cp. Prints the ratios at the end.
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "support/TempDir.h"

#include "LargeConfig.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

namespace skinwell {
namespace {

using bench::LargeConfigText;
using bench::MinorFaults;

const std::string kDescriptor = "[fltsim.xx]\r\ntitle=Example C\r\ntexture=C\r\nui_variation=Example C scheme\r\n"
                                "productfolder=Example-Jet-200\r\ndescription=Example C livery\r\n";

struct World {
    test::TempDir dir;
    std::string source;
    std::string target;      // what the program saves
    std::string plainTarget; // what the plain read and write writes
    World()
    {
        source = dir.Write("aircraft.cfg", LargeConfigText()).string();
        target = (dir / "copy.cfg").string();
        plainTarget = (dir / "plain.cfg").string();
    }
};

World &TheWorld()
{
    static World world;
    return world;
}

void LoadInsertSave(const World &w)
{
    const std::string text = LoadTextFile(w.source);
    const InsertedSection result = InsertFltsimSection(text, kDescriptor);
    SaveTextFile(w.target, result.configText);
}

void ReadWriteFsync(const World &w) { bench::WriteWhole(w.plainTarget, bench::ReadWhole(w.source), true); }

void BM_LoadInsertSave(benchmark::State &state)
{
    const long faultsBefore = MinorFaults();
    World &w = TheWorld();
    for (auto _ : state)
        LoadInsertSave(w);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LargeConfigText().size()));
    state.counters["faults/iter"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadInsertSave)->Unit(benchmark::kMicrosecond);

void BM_LoadOnly(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadTextFile(w.source));
}
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMicrosecond);

void BM_ReadOnly(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::ReadWhole(w.source));
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMicrosecond);

void BM_InsertOnly(benchmark::State &state)
{
    const std::string &text = LargeConfigText();
    for (auto _ : state)
        benchmark::DoNotOptimize(InsertFltsimSection(text, kDescriptor));
}
BENCHMARK(BM_InsertOnly)->Unit(benchmark::kMicrosecond);

void BM_ReadWriteFsync(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state)
        ReadWriteFsync(w);
}
BENCHMARK(BM_ReadWriteFsync)->Unit(benchmark::kMicrosecond);

void BM_CopyWithCp(benchmark::State &state)
{
    World &w = TheWorld();
    const std::vector<std::string> command = {"cp", w.source, w.target};
    for (auto _ : state) {
        if (bench::RunChild(command).status != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace skinwell

int main(int argc, char **argv)
{
    return skinwell::bench::RunConfigBenchmarks(argc, argv, [](const skinwell::bench::RatioReporter &reporter) {
        reporter.PrintRatio("LoadTextFile / reading the file", "BM_LoadOnly", "BM_ReadOnly");
        reporter.PrintRatio("InsertFltsimSection alone / cp", "BM_InsertOnly", "BM_CopyWithCp");
        reporter.PrintRatio("load + insert + save / read + write + fsync", "BM_LoadInsertSave", "BM_ReadWriteFsync");
        reporter.PrintRatio("load + insert + save / cp", "BM_LoadInsertSave", "BM_CopyWithCp");
        // An fsync's time on a busy disk varies from run to run by more than the work itself
        // takes: the two also take turns, and their medians are compared.
        const skinwell::World &w = skinwell::TheWorld();
        skinwell::bench::PairedTimes times;
        for (int turn = 0; turn < 300; ++turn)
            skinwell::bench::TimeInTurns(times, [&] { LoadInsertSave(w); }, [&] { ReadWriteFsync(w); });
        skinwell::bench::PrintPair("load + insert + save / read + write + fsync", times);
    });
}
