// Loading, inserting into and saving a 2,000-section aircraft.cfg, against reading the file and
// replacing another with its bytes (written beside it, fsync-ed and renamed over it, as
// SaveTextFile replaces a file), and against copying it with cp. Both the plain functions
// (LoadTextFile, InsertFltsimSection, SaveTextFile) and the install's own way (a TextFileEdit,
// which holds the file's lock and keeps what it read). Prints the ratios and the most heap memory
// each held at once, against the file's size, at the end.
#include "aircraftcfg/FltsimSection.h"
#include "aircraftcfg/TextFile.h"
#include "support/TempDir.h"

#include "HeapPeak.h"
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
    std::string edited;      // what the install's edit changes in place
    std::string plainTarget; // what the plain read and replace writes
    World()
    {
        source = dir.Write("aircraft.cfg", LargeConfigText()).string();
        target = (dir / "copy.cfg").string();
        edited = dir.Write("ZVR_Jet/aircraft.cfg", LargeConfigText()).string();
        plainTarget = (dir / "plain.cfg").string();
    }
    // The edited file as it was before the edit; not timed.
    void ResetEdited() const { bench::WriteWhole(edited, LargeConfigText(), false); }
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

// As the install changes aircraft.cfg.
void EditInsertSave(const World &w)
{
    TextFileEdit edit(w.edited);
    InsertedSection result = InsertFltsimSection(edit.Text(), kDescriptor);
    edit.Save(std::move(result.configText));
}

void ReadReplace(const World &w) { bench::WriteReplacing(w.plainTarget, bench::ReadWhole(w.source)); }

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

void BM_EditInsertSave(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state) {
        EditInsertSave(w);
        state.PauseTiming();
        w.ResetEdited();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditInsertSave)->Unit(benchmark::kMicrosecond);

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

void BM_ReadWriteFsyncRename(benchmark::State &state)
{
    World &w = TheWorld();
    for (auto _ : state)
        ReadReplace(w);
}
BENCHMARK(BM_ReadWriteFsyncRename)->Unit(benchmark::kMicrosecond);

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
    using namespace skinwell;
    return bench::RunConfigBenchmarks(argc, argv, [](const bench::RatioReporter &reporter) {
        reporter.PrintRatio("LoadTextFile / reading the file", "BM_LoadOnly", "BM_ReadOnly");
        reporter.PrintRatio("InsertFltsimSection alone / cp", "BM_InsertOnly", "BM_CopyWithCp");
        reporter.PrintRatio("load + insert + save / read + write + fsync + rename", "BM_LoadInsertSave",
                            "BM_ReadWriteFsyncRename");
        reporter.PrintRatio("edit + insert + save / read + write + fsync + rename", "BM_EditInsertSave",
                            "BM_ReadWriteFsyncRename");
        reporter.PrintRatio("load + insert + save / cp", "BM_LoadInsertSave", "BM_CopyWithCp");
        // An fsync's time on a busy disk varies from run to run by more than the work itself
        // takes: the two also take turns, and their medians are compared.
        const World &w = TheWorld();
        bench::PairedTimes plain, edit, folderSynced;
        for (int turn = 0; turn < 300; ++turn) {
            bench::TimeInTurns(plain, [&] { LoadInsertSave(w); }, [&] { ReadReplace(w); });
            w.ResetEdited();
            bench::TimeInTurns(edit, [&] { EditInsertSave(w); }, [&] { ReadReplace(w); });
            w.ResetEdited();
            // The program's save also makes the rename last (an fsync of the folder).
            bench::TimeInTurns(folderSynced, [&] { EditInsertSave(w); },
                               [&] { bench::WriteReplacing(w.plainTarget, bench::ReadWhole(w.source), true); });
        }
        bench::PrintPair("load + insert + save / read + write + fsync + rename", plain);
        bench::PrintPair("edit + insert + save / read + write + fsync + rename", edit);
        bench::PrintPair("edit + insert + save / the same + fsync of the folder", folderSynced);

        const double size = static_cast<double>(LargeConfigText().size());
        w.ResetEdited();
        const std::size_t plainPeak = bench::PeakAbove([&] { LoadInsertSave(w); });
        const std::size_t editPeak = bench::PeakAbove([&] { EditInsertSave(w); });
        const std::size_t readPeak = bench::PeakAbove([&] { ReadReplace(w); });
        std::printf("most heap held at once, against the file's size:\n");
        std::printf("  load + insert + save                     %8zu KiB = %5.2f x\n", plainPeak >> 10, plainPeak / size);
        std::printf("  edit + insert + save                     %8zu KiB = %5.2f x\n", editPeak >> 10, editPeak / size);
        std::printf("  read + write + fsync + rename            %8zu KiB = %5.2f x\n", readPeak >> 10, readPeak / size);
    });
}
