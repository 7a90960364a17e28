// Loading, inserting into and saving a 2,000-section aircraft.cfg, against copying the same file
// with cp. Prints the ratio at the end.
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char **environ;

namespace skinwell {
namespace {

constexpr int kSections = 2000;

std::string ConfigText()
{
    std::string text;
    for (int i = 0; i < kSections; ++i) {
        const std::string n = std::to_string(i);
        text += "[fltsim." + n + "]\r\ntitle=Example Jet 200 livery " + n + "\r\nsim=ExampleJet\r\nmodel=\r\n"
                "panel=\r\nsound=\r\ntexture=Livery" + n + "\r\nkb_checklists=\r\nkb_reference=\r\n"
                "atc_id=N" + n + "EX\r\natc_airline=EXAMPLE\r\nui_manufacturer=Example\r\nui_type=Jet 200\r\n"
                "ui_variation=Livery " + n + " scheme\r\nproductfolder=Example-Jet-200\r\n"
                "description=An example livery number " + n + " for the benchmark.\r\n\r\n";
    }
    text += "[General]\r\natc_type=EXAMPLE\r\natc_model=J200\r\neditable=1\r\nperformance=\r\n";
    return text;
}

const std::string kDescriptor = "[fltsim.xx]\r\ntitle=Example C\r\ntexture=C\r\nui_variation=Example C scheme\r\n"
                                "productfolder=Example-Jet-200\r\ndescription=Example C livery\r\n";

struct World {
    test::TempDir dir;
    std::string source;
    std::string target;
    World()
    {
        source = dir.Write("aircraft.cfg", ConfigText()).string();
        target = (dir / "copy.cfg").string();
    }
};

World &TheWorld()
{
    static World world;
    return world;
}

// Minor page faults so far: first touches of fresh memory, which the results' large strings cost.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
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
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(ConfigText().size()));
    state.counters["faults/iter"] =
        benchmark::Counter(static_cast<double>(MinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadInsertSave)->Unit(benchmark::kMicrosecond);

void BM_InsertOnly(benchmark::State &state)
{
    const std::string text = ConfigText();
    for (auto _ : state)
        benchmark::DoNotOptimize(InsertFltsimSection(text, kDescriptor));
}
BENCHMARK(BM_InsertOnly)->Unit(benchmark::kMicrosecond);

void BM_CopyWithCp(benchmark::State &state)
{
    World &w = TheWorld();
    const char *argv[] = {"cp", w.source.c_str(), w.target.c_str(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
            state.SkipWithError("cannot start cp");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
    }
}
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration so the ratio can be printed after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> microseconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred)
                microseconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace
} // namespace skinwell

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    skinwell::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto &t = reporter.microseconds;
    std::printf("\naircraft.cfg of %d sections, %zu bytes\n", skinwell::kSections, skinwell::ConfigText().size());
    if (t.count("BM_InsertOnly"))
        std::printf("InsertFltsimSection alone: %.1f us\n", t["BM_InsertOnly"]);
    if (t.count("BM_LoadInsertSave") && t.count("BM_CopyWithCp") && t["BM_CopyWithCp"] > 0)
        std::printf("load + insert + save / cp: %.2f (%.1f us against %.1f us)\n",
                    t["BM_LoadInsertSave"] / t["BM_CopyWithCp"], t["BM_LoadInsertSave"], t["BM_CopyWithCp"]);
    return 0;
}
