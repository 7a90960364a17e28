// Process start to first paint: Skinwell's window against a bare Qt window of the same size.
//
// Both programs (bench/startup/) write "painted" to stdout once their first frame is painted and
// then quit; this driver starts them in turns, times each from just before the process is created
// to the moment that line arrives, and takes the peak resident size of each run from wait4. The
// medians of many runs are printed with their ratios.
//
// Skinwell starts in a working folder of its own with two packages in downloads (the first is
// shown at start, with its picture) and a Wine prefix whose system.reg registers FS9 and FSX, as a
// user's start looks. The platform is QT_QPA_PLATFORM when it is set (run under `xvfb-run -a` with
// QT_QPA_PLATFORM=xcb for a real X server) and `offscreen` otherwise: offscreen does all of Qt's
// start and painting work except talking to an X server, which costs both programs the same.
//
// With --aircraft N, each simulator's aircraft folder in the prefix holds N ZVR_ aircraft (without
// a journal), which the start looks through for changes cut short; the time of that look alone is
// printed too, against the start's.
//
//   build/bench/StartupBench [--runs N] [--aircraft N]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "SideBySide.h"
#include "install/ChangeJournal.h"
#include "support/TempDir.h"

extern char **environ;

namespace fs = std::filesystem;
using skinwell::bench::Median;

namespace {

struct Run {
    bool ok = false;
    double milliseconds = 0;
    long peakKilobytes = 0;
};

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Starts the program in the folder with the environment and waits for its "painted" line (ten
// seconds at most) and for its end.
Run StartOnce(const std::string &program, const fs::path &folder, const std::vector<std::string> &environment)
{
    Run run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Qt's notes about the platform (no runtime folder, no raise() offscreen) are not wanted here.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char *> envp;
    for (const std::string &e : environment)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    const double start = Now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }

    std::string seen;
    bool painted = false;
    while (!painted) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        char buffer[64];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
        painted = seen.find("painted\n") != std::string::npos;
    }
    const double end = Now();
    if (!painted)
        kill(pid, SIGKILL);
    close(out[0]);

    rusage usage{};
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ok = painted && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.milliseconds = end - start;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

std::string Descriptor(const std::string &letter)
{
    return "[fltsim.xx]\r\ntitle=Example " + letter + "\r\ntexture=" + letter + "\r\nui_variation=Example " + letter +
           " scheme\r\nproductfolder=Example-Jet\r\ndescription=Example " + letter + " livery\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 30;
    int aircraft = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--aircraft") == 0)
            aircraft = std::max(0, std::atoi(argv[i + 1]));
    }

    // The user's world: working folder and Wine prefix.
    skinwell::test::TempDir dir;
    const fs::path work = dir / "work";
    const fs::path thumbnail = fs::path(SKINWELL_ART_DIR) / "thumbnail.jpg";
    for (const char *folder : {"work/images", "work/temp"})
        dir.MakeDir(folder);
    fs::copy_file(thumbnail, work / "thumbnail.jpg");
    for (const std::string letter : {"A", "B"}) {
        const std::string package = "work/downloads/ZVR_Package_" + letter;
        dir.Write(package + "/installerinfo.txt", Descriptor(letter));
        dir.Write(package + "/texture." + letter + "/fuselage.bmp", "fuselage " + letter);
        fs::copy_file(thumbnail, dir / (package + "/texture." + letter + "/thumbnail.jpg"));
    }
    const fs::path prefix = dir.MakeDir("prefix");
    fs::copy_file(skinwell::test::FixturePath("system.reg"), prefix / "system.reg");
    const char *const roots[] = {"Program Files (x86)/Microsoft Games/Flight Simulator 9/Aircraft",
                                 "Program Files (x86)/Microsoft Games/Microsoft Flight Simulator X/SimObjects/Airplanes"};
    if (aircraft > 0) {
        dir.MakeDir("prefix/dosdevices");
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
        for (const char *root : roots)
            for (int i = 0; i < aircraft; ++i) {
                const std::string folder = std::string("prefix/drive_c/") + root + "/ZVR_Aircraft_" + std::to_string(i);
                dir.Write(folder + "/aircraft.cfg", "[fltsim.0]\r\ntitle=A\r\ntexture=A\r\n\r\n[General]\r\n");
                dir.Write(folder + "/texture.A/a.bmp", "a");
            }
    }

    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "WINEPREFIX=", 11) != 0)
            environment.push_back(*e);
    environment.push_back("WINEPREFIX=" + prefix.string());
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) {
        platform = "offscreen";
        environment.push_back("QT_QPA_PLATFORM=offscreen");
    }

    struct Program {
        const char *label;
        std::string path;
        std::vector<double> milliseconds, peakKilobytes;
    };
    Program programs[] = {{"Skinwell", SKINWELL_STARTUP_SKINWELL, {}, {}}, {"bare window", SKINWELL_STARTUP_BARE, {}, {}}};

    // A few runs first so that both programs start from a warm page cache, then turns.
    for (int round = -3; round < runs; ++round) {
        for (Program &p : programs) {
            Run run = StartOnce(p.path, work, environment);
            if (!run.ok) {
                std::fprintf(stderr, "%s did not report its first paint\n", p.path.c_str());
                return 1;
            }
            if (round >= 0) {
                p.milliseconds.push_back(run.milliseconds);
                p.peakKilobytes.push_back(static_cast<double>(run.peakKilobytes));
            }
        }
    }

    std::printf("process start to first paint, platform %s, medians of %d runs each\n", platform, runs);
    for (const Program &p : programs)
        std::printf("%-12s %8.2f ms %10.0f KiB peak\n", p.label, Median(p.milliseconds), Median(p.peakKilobytes));
    std::printf("ratios (Skinwell / bare window):\n");
    std::printf("%-44s %6.2f\n", "start to first paint", Median(programs[0].milliseconds) / Median(programs[1].milliseconds));
    std::printf("%-44s %6.2f\n", "peak resident size",
                Median(programs[0].peakKilobytes) / Median(programs[1].peakKilobytes));
    if (aircraft > 0) {
        // The start's look for journals, alone, in this process.
        setenv("WINEPREFIX", prefix.c_str(), 1);
        std::vector<double> look;
        for (int round = 0; round < 101; ++round) {
            timespec from{}, to{};
            clock_gettime(CLOCK_MONOTONIC, &from);
            for (const char *root : {"C:\\Program Files (x86)\\Microsoft Games\\Flight Simulator 9\\Aircraft\\",
                                     "C:\\Program Files (x86)\\Microsoft Games\\Microsoft Flight Simulator X\\SimObjects\\Airplanes\\"})
                if (!skinwell::RecoverAircraftRoot(root).empty())
                    return 1;
            clock_gettime(CLOCK_MONOTONIC, &to);
            look.push_back((to.tv_sec - from.tv_sec) * 1e3 + (to.tv_nsec - from.tv_nsec) / 1e6);
        }
        std::printf("%-44s %8.3f ms = %.4f of Skinwell's start (%d aircraft in each simulator)\n",
                    "the start's look for cut-short changes", Median(look), Median(look) / Median(programs[0].milliseconds),
                    aircraft);
    }
    return 0;
}
