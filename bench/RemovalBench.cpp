// Listing the liveries of, removing one section from and renumbering a 2,000-section aircraft.cfg,
// against reading that file. Prints the ratio at the end.
#include "aircraftcfg/FltsimRemoval.h"
#include "support/TempDir.h"

#include "LargeConfig.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace skinwell {
namespace {

using bench::LargeConfigText;
using bench::MinorFaults;

void BM_ListRemoveRenumber(benchmark::State &state)
{
    const long faultsBefore = MinorFaults();
    const std::string &text = LargeConfigText();
    for (auto _ : state) {
        const std::vector<std::string> liveries = ListUiVariations(text);
        const std::optional<RemovedSection> removed =
            RemoveFltsimSection(text, static_cast<int>(liveries.size() / 2));
        benchmark::DoNotOptimize(RenumberFltsimSections(removed->configText));
    }
    state.counters["faults/iter"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListRemoveRenumber)->Unit(benchmark::kMicrosecond);

void BM_ReadFile(benchmark::State &state)
{
    test::TempDir dir;
    const std::string path = dir.Write("aircraft.cfg", LargeConfigText()).string();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        std::string bytes(LargeConfigText().size(), '\0');
        std::size_t got = 0;
        for (ssize_t n; got < bytes.size() && (n = read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace skinwell

int main(int argc, char **argv)
{
    return skinwell::bench::RunConfigBenchmarks(argc, argv, [](const skinwell::bench::RatioReporter &reporter) {
        reporter.PrintRatio("list + remove + renumber / reading the file", "BM_ListRemoveRenumber", "BM_ReadFile");
    });
}
