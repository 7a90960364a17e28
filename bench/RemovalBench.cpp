// Listing the liveries of, removing one section from and renumbering a 2,000-section aircraft.cfg,
// against reading that file and writing it to another. Prints the ratios at the end.
#include "aircraftcfg/FltsimRemoval.h"
#include "support/TempDir.h"

#include "LargeConfig.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>


namespace skinwell {
namespace {

using bench::LargeConfigText;
using bench::MinorFaults;

void ListRemoveRenumber(const std::string &text)
{
    const std::vector<std::string> liveries = ListUiVariations(text);
    const std::optional<RemovedSection> removed = RemoveFltsimSection(text, static_cast<int>(liveries.size() / 2));
    benchmark::DoNotOptimize(RenumberFltsimSections(removed->configText));
}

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
    test::TempDir dir;
    const std::string path = dir.Write("aircraft.cfg", LargeConfigText()).string();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::ReadWhole(path));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMicrosecond);

void BM_ReadWriteFile(benchmark::State &state)
{
    test::TempDir dir;
    const std::string path = dir.Write("aircraft.cfg", LargeConfigText()).string();
    const std::string target = (dir / "copy.cfg").string();
    for (auto _ : state)
        bench::WriteWhole(target, bench::ReadWhole(path), false);
}
BENCHMARK(BM_ReadWriteFile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace skinwell

int main(int argc, char **argv)
{
    return skinwell::bench::RunConfigBenchmarks(argc, argv, [](const skinwell::bench::RatioReporter &reporter) {
        reporter.PrintRatio("list + remove + renumber / read + write", "BM_ListRemoveRenumber", "BM_ReadWriteFile");
        reporter.PrintRatio("list + remove + renumber / reading the file", "BM_ListRemoveRenumber", "BM_ReadFile");
        // Writing to a file of this disk varies from run to run: the two also take turns, and
        // their medians are compared.
        skinwell::test::TempDir dir;
        const std::string path = dir.Write("aircraft.cfg", skinwell::bench::LargeConfigText()).string();
        const std::string target = (dir / "copy.cfg").string();
        skinwell::bench::PairedTimes times;
        for (int turn = 0; turn < 300; ++turn)
            skinwell::bench::TimeInTurns(
                times, [&] { skinwell::ListRemoveRenumber(skinwell::bench::LargeConfigText()); },
                [&] { skinwell::bench::WriteWhole(target, skinwell::bench::ReadWhole(path), false); });
        skinwell::bench::PrintPair("list + remove + renumber / read + write", times);
    });
}
