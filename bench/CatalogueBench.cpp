// Scanning a 5,000-record livery list, against copying the same text once.
#include <benchmark/benchmark.h>

#include <string>

#include "RatioReport.h"
#include "catalogue/Catalogue.h"

namespace {

// The list is built on the first call and the same string is returned from then on, so the
// references and views taken from it stay valid for the whole run.
const std::string &LiveryList()
{
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 5000; ++i) {
            std::string n = std::to_string(i);
            // The number goes in at four places. Record 7 reads "ZVR Jet livery 7 (Airline 7)",
            // then && and its archive, ;; and its preview, and !! with a line end to close the
            // record.
            t += "ZVR Jet livery " + n + " (Airline " + n + ")&&http://www.zvr-aviation.example/skinwell/archives/jet_" + n +
                 ".zip;;http://www.zvr-aviation.example/skinwell/previews/jet_" + n + ".jpg!!\r\n";
        }
        return t;
    }();
    return text;
}

void BM_PlainCopy(benchmark::State &state)
{
    for (auto _ : state) {
        std::string copy = LiveryList();
        benchmark::DoNotOptimize(copy.data());
    }
    // Bytes are iterations times the list's size, as in the scan below, so the two throughput
    // figures can be set side by side.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LiveryList().size()));
}
BENCHMARK(BM_PlainCopy);

void BM_ScanLiveryList(benchmark::State &state)
{
    for (auto _ : state) {
        auto records = skinwell::ScanLiveryList(LiveryList());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LiveryList().size()));
}
BENCHMARK(BM_ScanLiveryList);

// cb6Change on the last livery: skip 4,999 records, then its two fields.
void BM_SkipToLastLivery(benchmark::State &state)
{
    for (auto _ : state) {
        // Records count from 0, so skipping 4,999 of the 5,000 leaves the one numbered 4999.
        std::string_view rest = skinwell::SkipLiveryRecords(LiveryList(), 4999);
        std::string archive = skinwell::FirstRecordField(rest);
        std::string preview = skinwell::FirstPreviewField(rest);
        benchmark::DoNotOptimize(archive.data());
        benchmark::DoNotOptimize(preview.data());
    }
}
BENCHMARK(BM_SkipToLastLivery);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    skinwell::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios against a plain copy of the %zu-byte, 5000-record list:\n", LiveryList().size());
    // The last two arguments are the function names that BENCHMARK registers; rename a function
    // and its string here must follow.
    reporter.PrintRatio("ScanLiveryList / copy", "BM_ScanLiveryList", "BM_PlainCopy");
    reporter.PrintRatio("SkipLiveryRecords(4999) + fields / copy", "BM_SkipToLastLivery", "BM_PlainCopy");
    benchmark::Shutdown();
    return 0;
}
