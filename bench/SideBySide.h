#pragma once
// Shared by the unpack and install benchmarks: the program's work and a tool's run on the same
// input, timed in turns within one benchmark run, reported as medians, ratios and the growth of
// the time with the number of files (the slope of log time over log count: 1 is linear, 2 is
// quadratic).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace skinwell::bench {

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One case's times: the program's and the tool's, one of each per iteration.
struct PairedTimes {
    std::vector<double> ours;
    std::vector<double> tool;
    double Ours() const { return Median(ours); }
    double Tool() const { return Median(tool); }
};

// Runs the two in turns, the tool first every other time, so neither always meets a cache the
// other has warmed or a writeback the other has started.
template <typename Ours, typename Tool>
void TimeInTurns(PairedTimes &times, Ours &&ours, Tool &&tool)
{
    auto timed = [](auto &&work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return Seconds(std::chrono::steady_clock::now() - start);
    };
    if (times.ours.size() % 2) {
        times.tool.push_back(timed(tool));
        times.ours.push_back(timed(ours));
    } else {
        times.ours.push_back(timed(ours));
        times.tool.push_back(timed(tool));
    }
}

// The least-squares slope of log(seconds) over log(count).
inline double LogLogSlope(const std::vector<std::pair<double, double>> &countAndSeconds)
{
    const double n = static_cast<double>(countAndSeconds.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &[count, seconds] : countAndSeconds) {
        const double x = std::log(count), y = std::log(seconds);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double denominator = n * sxx - sx * sx;
    return denominator > 0 ? (n * sxy - sx * sy) / denominator : 0;
}

inline void PrintPair(const char *label, const PairedTimes &times)
{
    if (times.ours.empty() || times.Tool() <= 0) {
        std::printf("%-40s (not run)\n", label);
        return;
    }
    std::printf("%-40s %10.3f ms / %10.3f ms = %6.2f  (medians of %zu)\n", label, times.Ours() * 1e3,
                times.Tool() * 1e3, times.Ours() / times.Tool(), times.ours.size());
}

// The cases of one benchmark by file count and file size, each with its times.
class CaseTable {
public:
    PairedTimes &At(int count, std::size_t size) { return cases_[{count, size}]; }

    // Each case's ratio, those of files of growthSize first, then how the time grows over those.
    void Print(const char *title, std::size_t growthSize, const char *ours, const char *tool) const
    {
        std::printf("\n%s:\n", title);
        std::vector<std::pair<double, double>> oursGrowth, toolGrowth;
        for (bool growing : {true, false}) {
            for (const auto &[key, times] : cases_) {
                const auto [count, size] = key;
                if ((size == growthSize) != growing)
                    continue;
                const std::string label = std::to_string(count) + " files of " +
                                          (size >= 1024 * 1024 ? std::to_string(size >> 20) + " MB"
                                                               : std::to_string(size >> 10) + " KB");
                PrintPair(label.c_str(), times);
                if (growing && !times.ours.empty()) {
                    oursGrowth.emplace_back(count, times.Ours());
                    toolGrowth.emplace_back(count, times.Tool());
                }
            }
        }
        if (oursGrowth.size() < 2)
            return;
        std::printf("growth over %g -> %g files, log-log slope: %s %.2f, %s %.2f\n", oursGrowth.front().first,
                    oursGrowth.back().first, ours, LogLogSlope(oursGrowth), tool, LogLogSlope(toolGrowth));
        // The last step alone, where a fixed cost per run weighs least.
        const std::vector<std::pair<double, double>> oursLast(oursGrowth.end() - 2, oursGrowth.end()),
            toolLast(toolGrowth.end() - 2, toolGrowth.end());
        std::printf("growth over %g -> %g files, log-log slope: %s %.2f, %s %.2f\n", oursLast.front().first,
                    oursLast.back().first, ours, LogLogSlope(oursLast), tool, LogLogSlope(toolLast));
    }

private:
    std::map<std::pair<int, std::size_t>, PairedTimes> cases_;
};

// The cases of the benchmark executable, filled as its benchmarks run and printed at its end.
inline CaseTable &Cases()
{
    static CaseTable cases;
    return cases;
}

} // namespace skinwell::bench
