#pragma once
// Shared by the aircraft.cfg benchmarks: a 2,000-section aircraft.cfg such as years of installed
// liveries leave behind, the count of minor page faults (first touches of fresh memory, which the
// results' large strings cost), the plain reading and writing of a file that the work is measured
// against (read, write beside, fsync, rename over), and a main that runs the benchmarks and prints
// their ratios.
#include "RatioReport.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skinwell::bench {

constexpr int kConfigSections = 2000;

// Sections [fltsim.0] to [fltsim.1999] of an airliner's keys, then [General]; built once.
inline const std::string &LargeConfigText()
{
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < kConfigSections; ++i) {
            const std::string n = std::to_string(i);
            t += "[fltsim." + n + "]\r\ntitle=Example Jet 200 livery " + n + "\r\nsim=ExampleJet\r\nmodel=\r\n"
                 "panel=\r\nsound=\r\ntexture=Livery" + n + "\r\nkb_checklists=\r\nkb_reference=\r\n"
                 "atc_id=N" + n + "EX\r\natc_airline=EXAMPLE\r\nui_manufacturer=Example\r\nui_type=Jet 200\r\n"
                 "ui_variation=Livery " + n + " scheme\r\nproductfolder=Example-Jet-200\r\n"
                 "description=An example livery number " + n + " for the benchmark.\r\n\r\n";
        }
        t += "[General]\r\natc_type=EXAMPLE\r\natc_model=J200\r\neditable=1\r\nperformance=\r\n";
        return t;
    }();
    return text;
}

// The file's bytes with one fstat and read() calls into a string of its size.
inline std::string ReadWhole(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0)
        throw std::runtime_error("cannot read " + path);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    for (ssize_t n; got < bytes.size() && (n = read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
        got += static_cast<std::size_t>(n);
    close(fd);
    bytes.resize(got);
    return bytes;
}

// Creates or empties the file and writes the bytes with write() calls, then fsync() when asked.
inline void WriteWhole(const std::string &path, const std::string &bytes, bool sync)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    std::size_t done = 0;
    for (ssize_t n; done < bytes.size() && (n = write(fd, bytes.data() + done, bytes.size() - done)) > 0;)
        done += static_cast<std::size_t>(n);
    if (sync)
        fsync(fd);
    close(fd);
}

// Writes the bytes to a new file beside the target, fsync()s it and renames it over the target:
// the plain form of a save that replaces a file whole. With syncFolder the folder is fsync()ed
// after the rename too, so that the rename itself lasts (as the program's save does).
inline void WriteReplacing(const std::string &target, const std::string &bytes, bool syncFolder = false)
{
    const std::string temp = target + ".new";
    WriteWhole(temp, bytes, true);
    if (std::rename(temp.c_str(), target.c_str()) != 0)
        throw std::runtime_error("cannot rename over " + target);
    if (syncFolder) {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
}

inline long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The body of main: runs the benchmarks named on the command line (all by default), then names
// the file and prints the ratios.
inline int RunConfigBenchmarks(int argc, char **argv, const std::function<void(const RatioReporter &)> &printRatios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\naircraft.cfg of %d sections, %zu bytes\n", kConfigSections, LargeConfigText().size());
    printRatios(reporter);
    return 0;
}

} // namespace skinwell::bench
