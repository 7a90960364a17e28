// Installing a package of 1,000 textures of 4 KB into an FS9 aircraft on Windows (run under Wine
// by bench/windows/run.sh), against copies of the same livery folder made in turns in the same
// run:
//   - `cmd /c xcopy /e /i /q` of the folder, as a Windows user copies one;
//   - the same xcopy followed by FlushFileBuffers on every copied file and on the new folder,
//     which makes the copy as durable as an install makes its own (an install flushes what it
//     copied before aircraft.cfg names it); Windows has no tool of its own for that;
//   - `cmd /c rem`: what starting the two processes of the xcopy costs alone, an install being a
//     call in this process.
// Medians, ranges and ratios are printed at the end, then what single calls that an install makes
// for each file cost under Wine, each timed over the package's files: where Wine's time goes.
//
//   InstallWinBench [--runs N] [--files N] [--only K]
// --only K runs only the K-th of them (0: the install, 1: xcopy, ...), for a profile of one.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "install/Install.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;

namespace {

constexpr std::size_t FileSize = 4 * 1024;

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
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A path as a command line names it: without the "\\?\" of a long path.
std::wstring Plain(const fs::path &path)
{
    std::wstring text = path.wstring();
    if (text.rfind(L"\\\\?\\", 0) == 0)
        text.erase(0, 4);
    return text;
}

void RunCommand(std::wstring commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "cannot start cmd: error %lu\n", GetLastError());
        std::exit(1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code != 0) {
        std::fprintf(stderr, "%ls ended with %lu\n", commandLine.c_str(), code);
        std::exit(1);
    }
}

void Flush(const fs::path &path, DWORD flags)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        std::fprintf(stderr, "cannot flush %ls: error %lu\n", path.c_str(), GetLastError());
        std::exit(1);
    }
    CloseHandle(handle);
}

struct Series {
    const char *label;
    std::vector<double> milliseconds;
};

} // namespace

int main(int argc, char **argv)
{
    int runs = 15;
    int files = 1000;
    int only = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--files") == 0)
            files = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--only") == 0)
            only = std::atoi(argv[i + 1]);
    }

    // The working folder with the package in downloads, and FS9 with the product's aircraft.
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    const fs::path work = tmp.MakeDir("work");
    test::WorkingDirGuard cwd{work};
    const std::string fs9 = prefix.OnDriveC("C:\\FS9");
    const fs::path product = prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Bench_Jet";
    fs::create_directories(product);
    const std::string config = test::Crlf({"[fltsim.0]", "title=A", "texture=A", "", "[General]", "atc_type=X"});
    tmp.Write("work/downloads/Pkg/installerinfo.txt",
              test::Crlf({"[fltsim.xx]", "title=Bench", "texture=C", "ui_variation=Bench", "productfolder=Bench-Jet",
                          "description=Bench livery"}));
    const fs::path livery = tmp.MakeDir("work/downloads/Pkg/texture.C");
    std::string bytes(FileSize, '\0');
    for (int i = 0; i < files; ++i) {
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>((k * 131 + static_cast<std::size_t>(i)) & 0xff);
        char name[32];
        std::snprintf(name, sizeof name, "texture.C/t%05d.bmp", i);
        tmp.Write(std::string("work/downloads/Pkg/") + name, bytes);
    }
    const fs::path target = tmp / "xcopy-target";
    const std::wstring xcopy = L"cmd /c xcopy /e /i /q \"" + Plain(livery) + L"\" \"" + Plain(target) + L"\" >NUL";

    auto reset = [&] {
        fs::remove_all(product / "texture.C");
        fs::remove_all(target);
        tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Bench_Jet/aircraft.cfg", config);
    };
    auto install = [&] {
        PackageState state;
        if (!InstallPackage("downloads\\Pkg", Simulator::FS9, fs9, state)) {
            std::fprintf(stderr, "the install did not happen\n");
            std::exit(1);
        }
    };
    auto copy = [&] { RunCommand(xcopy); };
    auto durableCopy = [&] {
        RunCommand(xcopy);
        for (const fs::directory_entry &entry : fs::directory_iterator(target))
            Flush(entry.path(), 0);
        Flush(target, FILE_FLAG_BACKUP_SEMANTICS);
    };
    auto empty = [&] { RunCommand(L"cmd /c rem"); };

    Series series[] = {{"InstallPackage", {}}, {"cmd /c xcopy", {}}, {"xcopy + FlushFileBuffers", {}}, {"cmd /c rem", {}}};
    const std::function<void()> jobs[] = {install, copy, durableCopy, empty};
    // One round first to warm the caches, then rounds in turns, each beginning with the next one.
    for (int round = -1; round < runs; ++round) {
        for (std::size_t k = 0; k < std::size(series); ++k) {
            const std::size_t which = (k + static_cast<std::size_t>(round + 1)) % std::size(series);
            if (only >= 0 && which != static_cast<std::size_t>(only))
                continue;
            reset();
            const double start = Now();
            jobs[which]();
            const double took = Now() - start;
            if (round >= 0)
                series[which].milliseconds.push_back(took);
        }
    }
    reset();

    std::printf("install of %d files of %zu KB under Wine against copies of the same folder, %d runs each\n", files,
                FileSize / 1024, runs);
    std::printf("%-28s %10s %19s\n", "", "median ms", "min-max ms");
    if (only >= 0)
        return 0;
    for (const Series &s : series) {
        const auto [low, high] = std::minmax_element(s.milliseconds.begin(), s.milliseconds.end());
        std::printf("%-28s %10.1f %8.1f-%-10.1f\n", s.label, Median(s.milliseconds), *low, *high);
    }
    const double ours = Median(series[0].milliseconds);
    std::printf("ratios:\n");
    std::printf("%-44s %6.2f\n", "InstallPackage / cmd /c xcopy", ours / Median(series[1].milliseconds));
    std::printf("%-44s %6.2f\n", "InstallPackage / xcopy + FlushFileBuffers", ours / Median(series[2].milliseconds));
    std::printf("%-44s %6.2f\n", "InstallPackage / (xcopy - cmd /c rem)",
                ours / (Median(series[1].milliseconds) - Median(series[3].milliseconds)));

    // Single calls, each made once for every file of the package (median of 5 passes).
    std::vector<fs::path> textures;
    for (const fs::directory_entry &entry : fs::directory_iterator(livery))
        textures.push_back(entry.path());
    const fs::path scratch = tmp.MakeDir("calls");
    auto perCall = [&](const char *label, const std::function<void(const fs::path &, std::size_t)> &call) {
        std::vector<double> passes;
        for (int pass = 0; pass < 5; ++pass) {
            const double start = Now();
            for (std::size_t i = 0; i < textures.size(); ++i)
                call(textures[i], i);
            passes.push_back((Now() - start) * 1e3 / static_cast<double>(textures.size()));
        }
        std::printf("%-52s %8.1f us  (x %d files: %6.1f ms)\n", label, Median(passes), files,
                    Median(passes) * files / 1e3);
    };
    auto open = [](const fs::path &path, DWORD access, DWORD disposition) {
        const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, disposition, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "cannot open %ls: error %lu\n", path.c_str(), GetLastError());
            std::exit(1);
        }
        return handle;
    };
    std::printf("single calls under Wine, per call:\n");
    perCall("GetFileAttributesExW", [](const fs::path &path, std::size_t) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    });
    perCall("CreateFileW (open for reading) + CloseHandle", [&](const fs::path &path, std::size_t) {
        CloseHandle(open(path, GENERIC_READ, OPEN_EXISTING));
    });
    std::vector<HANDLE> handles;
    for (const fs::path &path : textures)
        handles.push_back(open(path, GENERIC_READ, OPEN_EXISTING));
    perCall("GetFileType", [&](const fs::path &, std::size_t i) { GetFileType(handles[i]); });
    perCall("GetFileInformationByHandle", [&](const fs::path &, std::size_t i) {
        BY_HANDLE_FILE_INFORMATION about;
        GetFileInformationByHandle(handles[i], &about);
    });
    perCall("GetFileInformationByHandleEx (basic)", [&](const fs::path &, std::size_t i) {
        FILE_BASIC_INFO basic;
        GetFileInformationByHandleEx(handles[i], FileBasicInfo, &basic, sizeof basic);
    });
    for (HANDLE handle : handles)
        CloseHandle(handle);
    perCall("CreateFileW (new) + WriteFile 4 KB + CloseHandle", [&](const fs::path &, std::size_t i) {
        const fs::path path = scratch / std::to_wstring(i);
        DeleteFileW(path.c_str());
        const HANDLE handle = open(path, GENERIC_WRITE, CREATE_NEW);
        DWORD written = 0;
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(handle);
    });
    perCall("CreateFileW (open for writing) + FlushFileBuffers", [&](const fs::path &, std::size_t i) {
        const fs::path path = scratch / std::to_wstring(i);
        const HANDLE handle = open(path, GENERIC_WRITE, OPEN_EXISTING);
        FlushFileBuffers(handle);
        CloseHandle(handle);
    });
    return 0;
}
