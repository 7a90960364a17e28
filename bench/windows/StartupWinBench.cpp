// Process start to first paint on Windows (run under Wine by bench/windows/run.sh): Skinwell's
// window against a bare Qt window of the same size, started in turns by this driver as Explorer
// or a Start menu entry starts a program (CreateProcessW, the working folder the program's own).
//
// Each program given with --paint is one of bench/startup's (Skinwell's main.cpp or the bare
// window, with FirstPaint.cpp): it writes "peak <KiB>" and "painted" to its standard output once
// its first frame is painted, and quits; the time is taken from just before CreateProcessW to the
// arrival of that line. A program given with --shown is an unchanged one (the installed
// Skinwell.exe): its time is taken to the moment its top-level window is visible, and it is then
// closed. The medians, ranges and ratios against the first --paint program (the anchor) follow.
//
//   StartupWinBench [--runs N] --paint LABEL=C:\path\to\Bare.exe --paint LABEL=... [--shown LABEL=...]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::wstring Wide(const std::string &text)
{
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(wide.size() - 1);
    return wide;
}

// The environment block of this process without WINEPATH: every program finds its DLLs beside
// itself, as on a user's machine.
std::vector<wchar_t> ChildEnvironment()
{
    std::vector<wchar_t> block;
    wchar_t *strings = GetEnvironmentStringsW();
    for (const wchar_t *e = strings; *e; e += std::wcslen(e) + 1) {
        if (_wcsnicmp(e, L"WINEPATH=", 9) == 0)
            continue;
        block.insert(block.end(), e, e + std::wcslen(e) + 1);
    }
    FreeEnvironmentStringsW(strings);
    block.push_back(L'\0');
    return block;
}

struct Program {
    std::string label;
    std::wstring path, folder;
    bool paints = true; // false: timed to its window shown
    std::vector<double> milliseconds, peakKilobytes;
};

struct Run {
    bool ok = false;
    double milliseconds = 0;
    double peakKilobytes = 0;
};

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindShownWindow(HWND window, LPARAM parameter)
{
    Search &search = *reinterpret_cast<Search *>(parameter);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search.pid && IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

Run StartOnce(const Program &program, std::vector<wchar_t> &environment)
{
    Run run;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = program.paints ? writeEnd : nul;
    startup.hStdError = nul;
    std::wstring commandLine = L"\"" + program.path + L"\"";
    PROCESS_INFORMATION process{};

    const double start = Now();
    const BOOL created = CreateProcessW(program.path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, environment.data(), program.folder.c_str(),
                                        &startup, &process);
    CloseHandle(writeEnd);
    CloseHandle(nul);
    if (!created) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", program.label.c_str(), GetLastError());
        CloseHandle(readEnd);
        return run;
    }

    bool reached = false;
    double end = 0;
    if (program.paints) {
        std::string seen;
        char buffer[128];
        DWORD n = 0;
        while (!reached && ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            seen.append(buffer, n);
            reached = seen.find("painted") != std::string::npos;
        }
        end = Now();
        const std::size_t peak = seen.find("peak ");
        if (peak != std::string::npos)
            run.peakKilobytes = std::atof(seen.c_str() + peak + 5);
    } else {
        Search search{process.dwProcessId, nullptr};
        while (!search.found && Now() - start < 20000 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            EnumWindows(FindShownWindow, reinterpret_cast<LPARAM>(&search));
            if (!search.found)
                Sleep(0);
        }
        end = Now();
        reached = search.found != nullptr;
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
            run.peakKilobytes = static_cast<double>(counters.PeakWorkingSetSize / 1024);
        if (reached)
            PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    CloseHandle(readEnd);
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        reached = false;
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.ok = reached && code == 0;
    run.milliseconds = end - start;
    return run;
}

bool ParseProgram(const char *argument, bool paints, std::vector<Program> &programs)
{
    const char *equals = std::strchr(argument, '=');
    if (!equals)
        return false;
    Program program;
    program.label = std::string(argument, equals);
    program.path = Wide(equals + 1);
    program.folder = program.path.substr(0, program.path.find_last_of(L"\\/"));
    program.paints = paints;
    programs.push_back(program);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 30;
    std::vector<Program> programs;
    for (int i = 1; i + 1 < argc; i += 2) {
        const bool ok = std::strcmp(argv[i], "--runs") == 0 ? (runs = std::max(1, std::atoi(argv[i + 1])), true)
                        : std::strcmp(argv[i], "--paint") == 0 ? ParseProgram(argv[i + 1], true, programs)
                        : std::strcmp(argv[i], "--shown") == 0 ? ParseProgram(argv[i + 1], false, programs)
                                                               : false;
        if (!ok) {
            std::fprintf(stderr, "usage: StartupWinBench [--runs N] --paint LABEL=EXE ... [--shown LABEL=EXE]\n");
            return 2;
        }
    }
    if (programs.empty() || !programs.front().paints) {
        std::fprintf(stderr, "StartupWinBench: the first program (the anchor) must be a --paint one\n");
        return 2;
    }

    std::vector<wchar_t> environment = ChildEnvironment();
    // A few rounds first so that every program starts with its files cached and the Wine server
    // warm, then rounds in turns, each round beginning with the next program.
    for (int round = -3; round < runs; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program &p = programs[(k + static_cast<std::size_t>(round + 3)) % programs.size()];
            const Run run = StartOnce(p, environment);
            if (!run.ok) {
                std::fprintf(stderr, "%s did not report its first paint (or window) and end well\n", p.label.c_str());
                return 1;
            }
            if (round >= 0) {
                p.milliseconds.push_back(run.milliseconds);
                p.peakKilobytes.push_back(run.peakKilobytes);
            }
        }
    }

    std::printf("process start to first paint (--shown: to the window shown), under Wine, %d runs each\n", runs);
    std::printf("%-34s %10s %19s %12s\n", "", "median ms", "min-max ms", "peak KiB");
    for (const Program &p : programs) {
        const auto [low, high] = std::minmax_element(p.milliseconds.begin(), p.milliseconds.end());
        std::printf("%-34s %10.1f %8.1f-%-10.1f %12.0f\n", (p.label + (p.paints ? "" : " (shown)")).c_str(),
                    Median(p.milliseconds), *low, *high, Median(p.peakKilobytes));
    }
    const Program &anchor = programs.front();
    std::printf("ratios to %s:\n", anchor.label.c_str());
    for (std::size_t k = 1; k < programs.size(); ++k) {
        const Program &p = programs[k];
        std::printf("%-34s time %5.2f", p.label.c_str(), Median(p.milliseconds) / Median(anchor.milliseconds));
        if (Median(p.peakKilobytes) > 0 && Median(anchor.peakKilobytes) > 0)
            std::printf("   peak %5.2f", Median(p.peakKilobytes) / Median(anchor.peakKilobytes));
        std::printf("\n");
    }
    return 0;
}
