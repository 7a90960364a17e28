#pragma once
// Shared by the catalogue and download benchmarks: the console report, plus the mean real time of
// every benchmark kept by its function name so that main can print ratios at the end; and the
// peak memory of a program run as a child process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace skinwell::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "label: a / b = ratio" when both benchmarks ran.
    void PrintRatio(const char *label, const std::string &ours, const std::string &theirs) const
    {
        auto a = seconds_.find(ours), b = seconds_.find(theirs);
        if (a == seconds_.end() || b == seconds_.end() || b->second <= 0)
            return;
        std::printf("%-44s %10.3f ms / %10.3f ms = %6.2f\n", label, a->second * 1e3, b->second * 1e3,
                    a->second / b->second);
    }

private:
    std::map<std::string, double> seconds_;
};

struct ChildRun {
    int status = -1;
    long peakKilobytes = 0;
    double seconds = 0;
};

// Runs argv[0] (looked up in PATH) with the arguments, waits, and gives its peak resident size.
inline ChildRun RunChild(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ChildRun result;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return result;
    rusage usage{};
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    clock_gettime(CLOCK_MONOTONIC, &end);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKilobytes = usage.ru_maxrss;
    result.seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    return result;
}

// The peak resident size of a program. A process started from this one would report this one's
// peak as its own (Linux carries the high-water mark over exec), so the program is started by a
// small helper (this executable again, see PeakHelperMain), whose own peak is only a few MiB.
inline ChildRun PeakOf(const std::string &self, const std::string &outFile, const std::vector<std::string> &command)
{
    std::vector<std::string> args = {self, "--peak-of", outFile};
    args.insert(args.end(), command.begin(), command.end());
    ChildRun helper = RunChild(args);
    ChildRun result;
    if (FILE *f = std::fopen(outFile.c_str(), "r")) {
        if (std::fscanf(f, "%d %ld", &result.status, &result.peakKilobytes) != 2)
            result.status = -1;
        std::fclose(f);
    }
    if (helper.status != 0)
        result.status = -1;
    return result;
}

// The helper's side: argv = self --peak-of outFile command...; gives true when it handled the call.
// The command is started by fork and exec, not posix_spawn: a spawned child shares the helper's
// memory until its exec and so would carry the helper's whole peak (its libraries too); a forked
// one carries only the few pages of the helper's own that it has copied.
inline bool PeakHelperMain(int argc, char **argv)
{
    if (argc < 4 || std::string(argv[1]) != "--peak-of")
        return false;
    ChildRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    rusage usage{};
    int status = 0;
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKilobytes = usage.ru_maxrss;
    }
    if (FILE *f = std::fopen(argv[2], "w")) {
        std::fprintf(f, "%d %ld\n", run.status, run.peakKilobytes);
        std::fclose(f);
    }
    return true;
}

inline void PrintMemory(const char *label, const ChildRun &ours, const ChildRun &theirs)
{
    if (ours.status != 0 || theirs.status != 0 || theirs.peakKilobytes <= 0) {
        std::printf("%-44s (a run failed: %d / %d)\n", label, ours.status, theirs.status);
        return;
    }
    std::printf("%-44s %8ld KiB / %8ld KiB = %6.2f\n", label, ours.peakKilobytes, theirs.peakKilobytes,
                static_cast<double>(ours.peakKilobytes) / static_cast<double>(theirs.peakKilobytes));
}

} // namespace skinwell::bench
