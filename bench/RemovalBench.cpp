// Listing the liveries of, removing one section from and renumbering a 2,000-section aircraft.cfg,
// against reading that file. Prints the ratio at the end.
#include "aircraftcfg/FltsimRemoval.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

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

const std::string &Text()
{
    static const std::string text = ConfigText();
    return text;
}

// Minor page faults so far: first touches of fresh memory, which the results' large strings cost.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_ListRemoveRenumber(benchmark::State &state)
{
    const long faultsBefore = MinorFaults();
    const std::string &text = Text();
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
    const std::string path = dir.Write("aircraft.cfg", Text()).string();
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        std::string bytes(Text().size(), '\0');
        std::size_t got = 0;
        for (ssize_t n; got < bytes.size() && (n = read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMicrosecond);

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
    std::printf("\naircraft.cfg of %d sections, %zu bytes\n", skinwell::kSections, skinwell::Text().size());
    if (t.count("BM_ListRemoveRenumber") && t.count("BM_ReadFile") && t["BM_ReadFile"] > 0)
        std::printf("list + remove + renumber / reading the file: %.2f (%.1f us against %.1f us)\n",
                    t["BM_ListRemoveRenumber"] / t["BM_ReadFile"], t["BM_ListRemoveRenumber"], t["BM_ReadFile"]);
    return 0;
}
