// skinwell_demo_server --root DIR --port N
// Serves the files below DIR on http://127.0.0.1:N/ until it gets SIGINT or SIGTERM; logs one
// line per request on standard output.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "StaticServer.h"

namespace {

// Reads the options in pairs, binds the port and blocks in Run until a signal arrives. The handler
// takes no context, so it reaches the server through this pointer, which main sets before
// installing the handlers and clears once Run returns. Bad options exit with 2, exceptions with 1.
skinwell::demo::StaticServer *running = nullptr;

void OnSignal(int) {
    if (running)
        running->Stop();
}

int Usage()
{
    std::fprintf(stderr, "usage: skinwell_demo_server --root DIR --port N\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string root;
    // Stays -1 if --port is not given, since 0 is a valid request for a free port.
    long port = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--root")
            root = argv[i + 1];
        else if (arg == "--port") {
            char *end = nullptr;
            port = std::strtol(argv[i + 1], &end, 10);
            if (*end != '\0')
                return Usage();
        } else
            return Usage();
    }
    // Complete pairs make argc odd; "--root DIR --port" gives 4, and the loop never looks at the
    // last word.
    if (argc % 2 == 0 || root.empty() || port < 0 || port > 65535)
        return Usage();

    try {
        skinwell::demo::StaticServer server(root, &std::cout);
        server.Listen(static_cast<std::uint16_t>(port));
        running = &server;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        std::cout << "serving " << root << " on http://127.0.0.1:" << server.Port() << "/" << std::endl;
        server.Run();
        running = nullptr;
        std::cout << "stopped" << std::endl;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "skinwell_demo_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
