// Installing a package of 1,000 texture files of 4 KB into an FS9 aircraft against xcopy of the
// same livery folder, on Windows or under Wine (scripts/windows-bench). xcopy runs as a process of
// its own (cmd /c xcopy /E /I /Q), as the Linux benchmark runs cp; each round installs and copies
// in turns, after two warm-up rounds, and the medians and their ratio are printed. The install
// makes every file durable (FlushFileBuffers) and xcopy does not, so the ratio is against the
// cheaper copy.
//
//   InstallAgainstXcopy [--runs N] [--files N]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "install/Install.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;

namespace {

double Milliseconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// cmd /c xcopy from to /E /I /Q, waited for; false when it could not be started or failed.
bool Xcopy(const fs::path &from, const fs::path &to)
{
    std::wstring command = L"cmd.exe /c xcopy \"" + from.wstring() + L"\" \"" + to.wstring() + L"\" /E /I /Q /Y >NUL";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 15;
    int files = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::max(1, std::atoi(argv[i + 1]));
    }

    test::TempDir tmp;
    const fs::path work = tmp.MakeDir("work");
    const fs::path product = tmp.MakeDir("FS9/Aircraft/ZVR_Bench_Jet");
    tmp.Write("work/downloads/Bench/installerinfo.txt",
              test::Crlf({"[fltsim.xx]", "title=Bench", "texture=C", "ui_variation=Bench", "productfolder=Bench-Jet",
                          "description=Bench livery"}));
    std::string bytes(4 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) & 0xff);
    char name[64];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "work/downloads/Bench/texture.C/t%05d.bmp", i);
        tmp.Write(name, bytes);
    }
    SetCurrentDirectoryW(work.c_str());
    const std::string simulator = (tmp / "FS9").string();
    const fs::path target = tmp / "xcopy-target";

    std::vector<double> install, xcopy;
    for (int round = -2; round < runs; ++round) {
        fs::remove_all(product / "texture.C");
        fs::remove_all(target);
        tmp.Write("FS9/Aircraft/ZVR_Bench_Jet/aircraft.cfg",
                  test::Crlf({"[fltsim.0]", "title=A", "texture=A", "", "[General]", "atc_type=X"}));
        PackageState state;
        auto from = std::chrono::steady_clock::now();
        if (!InstallPackage("downloads\\Bench", Simulator::FS9, simulator, state)) {
            std::fprintf(stderr, "the install failed\n");
            return 1;
        }
        const double installed = Milliseconds(from);
        from = std::chrono::steady_clock::now();
        if (!Xcopy(work / "downloads" / "Bench" / "texture.C", target)) {
            std::fprintf(stderr, "xcopy failed\n");
            return 1;
        }
        const double copied = Milliseconds(from);
        if (round >= 0) {
            install.push_back(installed);
            xcopy.push_back(copied);
        }
    }
    std::printf("install of %d files of 4 KB against cmd /c xcopy, medians of %d runs each\n", files, runs);
    std::printf("%-12s %8.1f ms\n%-12s %8.1f ms\n", "install", Median(install), "xcopy", Median(xcopy));
    std::printf("ratio (install / xcopy): %.2f\n", Median(install) / Median(xcopy));
    return 0;
}
