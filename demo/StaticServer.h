#pragma once
// A small static file server for the demo catalogue: GET and HEAD of the files below one folder,
// on 127.0.0.1 only, one request per connection, every response with its Content-Length.
// Nothing outside the folder is ever served: ".." segments are refused and links that lead out of
// it are not followed.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace skinwell::demo {

class StaticServer {
public:
    // log: one line per request ("GET /skinwell/prod.txt 200 123"); may be null.
    StaticServer(std::filesystem::path root, std::ostream *log);
    ~StaticServer();
    StaticServer(const StaticServer &) = delete;
    StaticServer &operator=(const StaticServer &) = delete;

    // Binds 127.0.0.1:port (0: a free port). Throws std::runtime_error with the system's reason.
    void Listen(std::uint16_t port);
    std::uint16_t Port() const { return port_; }

    // Answers requests until Stop().
    void Run();
    // Safe to call from a signal handler or another thread.
    void Stop();

    // The answer to one request head (the request line and headers); exposed for the tests.
    struct Answer {
        int status = 0;
        std::string headers;              // status line and headers, ending with the empty line
        std::filesystem::path file;       // empty: the body is `body`
        std::string body;
        bool headOnly = false;
    };
    Answer Respond(const std::string &requestHead) const;

private:
    void Serve(int connection);

    std::filesystem::path root_;
    std::ostream *log_;
    int listener_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace skinwell::demo
