#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, its own thread, one
// connection at a time, every response closes its connection. It serves a map of paths to
// responses, records the request paths it saw, and can misbehave in the ways a real server does.
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace skinwell::test {

struct HttpResponse {
    enum class Mode {
        Normal,         // headers with Content-Length, then the body
        Stall,          // headers, then nothing until the client gives up or the server stops
        CloseMidBody,   // Content-Length of the whole body, half of it, then the connection closes
        Chunked,        // Transfer-Encoding: chunked, no Content-Length
        CloseDelimited, // no Content-Length; the body ends when the connection closes
        Drip,           // headers, then dripBytes of the body every dripMilliseconds
    };

    int status = 200;
    std::string reason;                                       // empty: the usual one for status
    std::vector<std::pair<std::string, std::string>> headers; // sent as given
    std::string body;
    Mode mode = Mode::Normal;
    // When not negative: the body is `body` repeated up to this many bytes (large bodies
    // without holding them).
    std::int64_t repeatTo = -1;
    // When not negative: the Content-Length announced instead of the body's size.
    std::int64_t announcedLength = -1;
    // Mode::Drip: how much of the body, how often.
    std::size_t dripBytes = 1;
    int dripMilliseconds = 100;
    // Mode::Drip: when set, called on the server's thread before each piece after the first with
    // the bytes sent so far; the piece goes when it returns (a test lets the client catch up).
    std::function<void(std::int64_t sent)> beforePiece;

    static HttpResponse Ok(std::string body, Mode mode = Mode::Normal);
    static HttpResponse Status(int status, std::string body = {});
    static HttpResponse Redirect(std::string location, int status = 302);
};

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (path begins with "/").
    std::string Url(const std::string &path) const;

    // The response for a request target (path and query as sent). Unknown paths get 404.
    void Serve(const std::string &path, HttpResponse response);
    void Serve(const std::string &path, std::string body) { Serve(path, HttpResponse::Ok(std::move(body))); }

    // Request targets in the order they arrived; the User-Agent header of the last request.
    std::vector<std::string> Requests() const;
    std::string LastUserAgent() const;
    void ClearRequests();

    // A port on 127.0.0.1 that nothing listens on (bound once and released).
    static int ClosedPort();

    // A socket: a file descriptor on Linux, a SOCKET of Winsock on Windows.
    using Socket = std::intptr_t;

private:
    void Run();
    void Handle(Socket client);
    bool WaitReadable(Socket socket, int timeoutMs = -1);

    Socket listener_ = -1;
    // A datagram socket on 127.0.0.1 that the destructor sends a byte to, to wake the thread.
    Socket wake_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, HttpResponse> responses_;
    std::vector<std::string> requests_;
    std::string lastUserAgent_;
    std::thread thread_;
};

} // namespace skinwell::test
