// The vendor's catalogue for the installed program's test, on 127.0.0.1 as an HTTP proxy: the
// program is started with http_proxy naming it, so its requests for the compiled-in vendor's
// address come here as proxy requests (the whole address as the request target). It serves the
// product list, one livery list and an archive that it drips for a minute, so that the test can
// look at the window while the download runs.
// Usage: DripProxy <vendor address> <folder>. Writes the port into <folder>/port once it listens
// and the request targets, one a line, into <folder>/requests as they arrive; runs until SIGTERM.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/HttpServer.h"

using skinwell::test::HttpResponse;
using skinwell::test::HttpServer;

namespace {

// Written beside and renamed over, so the test never reads half a file.
void WriteFile(const std::filesystem::path &path, const std::string &text)
{
    const std::filesystem::path next = path.string() + ".new";
    std::ofstream(next, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::rename(next, path);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <vendor address> <folder>\n", argv[0]);
        return 2;
    }
    const std::string vendor = argv[1];
    const std::filesystem::path folder = argv[2];
    // SIGTERM is waited for, not delivered: blocked before the server's thread starts.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    HttpServer server;
    const std::string base = vendor + "/skinwell/";
    server.Serve(base + "prod.txt", "ZVR Jet&&jet.txt;;\n");
    server.Serve(base + "jet.txt", "House colours&&" + base + "archives/house.zip;;!!\n");
    HttpResponse archive = HttpResponse::Ok("PK not really a zip, and never finished. ");
    archive.repeatTo = 6000000;
    archive.mode = HttpResponse::Mode::Drip;
    archive.dripBytes = 10000;
    archive.dripMilliseconds = 100; // 100 KB a second: a minute in all
    server.Serve(base + "archives/house.zip", archive);
    WriteFile(folder / "port", std::to_string(server.Port()) + "\n");

    std::size_t written = 0;
    for (;;) {
        const timespec tick{0, 100 * 1000 * 1000};
        if (sigtimedwait(&stop, nullptr, &tick) > 0)
            break;
        const std::vector<std::string> requests = server.Requests();
        if (requests.size() != written) {
            std::string text;
            for (const std::string &request : requests)
                text += request + "\n";
            WriteFile(folder / "requests", text);
            written = requests.size();
        }
    }
    return 0;
}
