// Loading, inserting into and saving a 2,000-section aircraft.cfg, against copying the same file
// with cp. Prints the ratio at the end.
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "support/TempDir.h"

#include "LargeConfig.h"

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
    std::string target;
    World()
    {
        source = dir.Write("aircraft.cfg", LargeConfigText()).string();
        target = (dir / "copy.cfg").string();
    }
};

World &TheWorld()
{
    static World world;
    return world;
}

void BM_LoadInsertSave(benchmark::State &state)
{
    const long faultsBefore = MinorFaults();
    World &w = TheWorld();
    for (auto _ : state) {
        const std::string text = LoadTextFile(w.source);
        const InsertedSection result = InsertFltsimSection(text, kDescriptor);
        SaveTextFile(w.target, result.configText);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(LargeConfigText().size()));
    state.counters["faults/iter"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadInsertSave)->Unit(benchmark::kMicrosecond);

void BM_InsertOnly(benchmark::State &state)
{
    const std::string &text = LargeConfigText();
    for (auto _ : state)
        benchmark::DoNotOptimize(InsertFltsimSection(text, kDescriptor));
}
BENCHMARK(BM_InsertOnly)->Unit(benchmark::kMicrosecond);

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
        reporter.PrintRatio("InsertFltsimSection alone / cp", "BM_InsertOnly", "BM_CopyWithCp");
        reporter.PrintRatio("load + insert + save / cp", "BM_LoadInsertSave", "BM_CopyWithCp");
    });
}
