/*
 * Answers HTTP requests on a loopback port from a table of prepared responses, including
 * deliberately broken or slow ones. The constructor opens a listening socket and a wake-up socket,
 * then starts a thread that accepts one client, reads its request head, looks up the target and
 * sends the chosen response before it takes the next. Test threads and the server thread share the
 * response table and the request record under one mutex. The destructor sets a stop flag, wakes
 * the thread and joins it before closing the sockets. Platform differences are confined to small
 * wrappers with the same names for Winsock and POSIX.
 */
#include "support/HttpServer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace skinwell::test {

namespace {

using Socket = HttpServer::Socket;

// How long a send waits before it looks whether the server stops (and then goes on waiting).
constexpr int SendWaitMs = 500;

#ifdef _WIN32
constexpr Socket NoSocket = static_cast<Socket>(INVALID_SOCKET);
constexpr int SendFlags = 0;
constexpr int ShutWrite = SD_SEND;

SOCKET Native(Socket socket) { return static_cast<SOCKET>(socket); }

// Winsock for the life of a server.
void StartSockets()
{
    // Winsock counts its startups, so each successful call here needs one StopSockets. That lets
    // ClosedPort start and stop it on its own while a server is alive.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("HttpServer: no Winsock");
}
void StopSockets() { WSACleanup(); }

// A socket that the processes a test starts do not inherit.
Socket OpenSocket(int type)
{
    const SOCKET s = WSASocketW(AF_INET, type, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return s == INVALID_SOCKET ? NoSocket : static_cast<Socket>(s);
}
Socket Accept(Socket listener)
{
    const SOCKET s = accept(Native(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return NoSocket;
    // The no-inherit flag was given for the listener only, so it is set on the accepted socket as
    // well.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // Winsock takes the send timeout as a DWORD of milliseconds, where POSIX takes a timeval.
    const DWORD wait = SendWaitMs;
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&wait), sizeof wait);
    return static_cast<Socket>(s);
}
// Reads the thread's last error, so it must be asked straight after the failed call. The same
// holds for Interrupted.
bool TimedOut() { return WSAGetLastError() == WSAETIMEDOUT; }
void CloseSocket(Socket socket) { closesocket(Native(socket)); }
int Poll(pollfd *fds, unsigned long count, int timeoutMs) { return WSAPoll(fds, count, timeoutMs); }
bool Interrupted() { return WSAGetLastError() == WSAEINTR; }
#else
constexpr Socket NoSocket = -1;
// Without this flag, sending to a client that has closed its end raises SIGPIPE, which by default
// ends the whole test process.
constexpr int SendFlags = MSG_NOSIGNAL;
constexpr int ShutWrite = SHUT_WR;

int Native(Socket socket) { return static_cast<int>(socket); }
void StartSockets() {}
void StopSockets() {}
Socket OpenSocket(int type) { return ::socket(AF_INET, type | SOCK_CLOEXEC, 0); }
Socket Accept(Socket listener)
{
    const int s = accept4(Native(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (s >= 0) {
        // Split into seconds and microseconds: 500 ms becomes 0 s and 500000 us.
        const timeval wait{SendWaitMs / 1000, (SendWaitMs % 1000) * 1000};
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    // A failed accept4 gives -1, which is NoSocket here, so the caller needs just one test on both
    // platforms.
    return s;
}
bool TimedOut() { return errno == EAGAIN || errno == EWOULDBLOCK; }
void CloseSocket(Socket socket) { close(Native(socket)); }
int Poll(pollfd *fds, nfds_t count, int timeoutMs) { return poll(fds, count, timeoutMs); }
bool Interrupted() { return errno == EINTR; }
#endif

// What recv gives: the bytes read, 0 at the end, negative on an error.
long Receive(Socket socket, char *buffer, std::size_t size)
{
    return static_cast<long>(recv(Native(socket), buffer, static_cast<int>(size), 0));
}

// Header names are case-insensitive in HTTP, so "user-agent:" has to match "User-Agent:". The
// casts to unsigned char matter because tolower is undefined for negative char values.
bool StartsWithNoCase(const std::string &text, const char *prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string ReasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // A status not listed still needs some reason text: 503 goes out as "503 Status" unless the
    // response sets its own reason.
    default: return "Status";
    }
}

// Sends everything; false when the peer has gone or the server stops. A send that waits for a
// client that reads nothing gives up now and then (SendWaitMs) to look whether the server stops,
// so that a client that went without closing never holds the server's thread for ever.
bool SendAll(Socket socket, const char *data, std::size_t size, const std::atomic<bool> &stopping)
{
    while (size > 0) {
        // At most 1 MiB per call, so the size fits the int that Winsock's send takes.
        const int piece = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
        const long n = static_cast<long>(send(Native(socket), data, piece, SendFlags));
        if (n < 0) {
            // A timeout is retried only while the server runs; once stopping_ is set, the next
            // timeout ends the send. This bounds how long a client that reads nothing can delay
            // the destructor's join.
            if (Interrupted() || (TimedOut() && !stopping))
                continue;
            return false;
        }
        // send may take fewer bytes than asked, so the loop goes on from where it stopped.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendAll(Socket socket, const std::string &text, const std::atomic<bool> &stopping)
{
    return SendAll(socket, text.data(), text.size(), stopping);
}

sockaddr_in Loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// The body's bytes [from, to), `body` repeated when it is shorter than the range.
class BodySource {
public:
    // The size is repeatTo when that is set, otherwise the body's own length. A 3-byte body with
    // repeatTo 10 has size 10, its last copy cut short.
    explicit BodySource(const HttpResponse &r) : pattern_(r.body)
    {
        size_ = r.repeatTo >= 0 ? r.repeatTo : static_cast<std::int64_t>(r.body.size());
        if (r.repeatTo >= 0 && !pattern_.empty()) {
            // Blocks of a whole number of patterns, so every block continues where the last ended.
            std::size_t copies = std::max<std::size_t>(1, (256 * 1024) / pattern_.size());
            block_.reserve(copies * pattern_.size());
            for (std::size_t i = 0; i < copies; ++i)
                block_ += pattern_;
        } else {
            block_ = pattern_;
        }
    }
    std::int64_t Size() const { return size_; }

    // Calls send(piece) for consecutive pieces of [from, to); false as soon as one fails.
    template <typename SendFn> bool Send(std::int64_t from, std::int64_t to, SendFn send) const
    {
        // An empty body has nothing to repeat: no piece is sent, and that counts as success. The
        // return also keeps the loop below from running with an empty block.
        if (block_.empty())
            return true;
        std::int64_t blockSize = static_cast<std::int64_t>(block_.size());
        std::int64_t period = static_cast<std::int64_t>(pattern_.empty() ? 1 : pattern_.size());
        while (from < to) {
            // The offset within the pattern is also the offset within the block. With body "abc"
            // and the range [4, 10), start is 1 and one piece "bcabca" is sent. When a range needs
            // more than one block, the first piece ends on a pattern boundary, so later ones begin
            // at 0.
            std::int64_t start = (from % period);
            std::int64_t n = std::min(to - from, blockSize - start);
            if (!send(block_.data() + start, static_cast<std::size_t>(n)))
                return false;
            from += n;
        }
        return true;
    }

private:
    std::string pattern_;
    std::string block_;
    std::int64_t size_ = 0;
};

} // namespace

HttpResponse HttpResponse::Ok(std::string body, Mode mode)
{
    HttpResponse r;
    r.body = std::move(body);
    r.mode = mode;
    return r;
}

HttpResponse HttpResponse::Status(int status, std::string body)
{
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::Redirect(std::string location, int status)
{
    // The body stays empty, so a redirect is announced with Content-Length 0.
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

HttpServer::HttpServer()
{
    StartSockets();
    listener_ = OpenSocket(SOCK_STREAM);
    wake_ = OpenSocket(SOCK_DGRAM);
    // A constructor that throws gets no destructor call, so the sockets opened so far and the
    // Winsock startup are released here.
    auto fail = [this](const char *what) {
        if (listener_ != NoSocket)
            CloseSocket(listener_);
        if (wake_ != NoSocket)
            CloseSocket(wake_);
        StopSockets();
        throw std::runtime_error(what);
    };
    if (listener_ == NoSocket || wake_ == NoSocket)
        fail("HttpServer: no socket");
#ifndef _WIN32
    // Windows would let another socket take the port as well; elsewhere a port just left is
    // taken again at once.
    int yes = 1;
    setsockopt(Native(listener_), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    // Port 0 lets the system choose a free port; getsockname then tells which one it was.
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    if (bind(Native(listener_), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(Native(listener_), 16) != 0 ||
        getsockname(Native(listener_), reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        fail("HttpServer: cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    sockaddr_in wakeAddr = Loopback(0);
    if (bind(Native(wake_), reinterpret_cast<sockaddr *>(&wakeAddr), sizeof wakeAddr) != 0)
        fail("HttpServer: no wake-up socket on 127.0.0.1");
    // Started last, because Run uses both sockets at once. The listener already queues connections
    // by now, so a client may connect as soon as the constructor returns.
    thread_ = std::thread([this] { Run(); });
}

HttpServer::~HttpServer()
{
    // Set before the wake-up byte goes out, so that the woken thread finds it set.
    stopping_ = true;
    // A byte to the wake-up socket from itself; the thread also sees stopping_ at its next wake-up.
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(Native(wake_), reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        sendto(Native(wake_), "x", 1, 0, reinterpret_cast<sockaddr *>(&addr), len);
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, since the thread polls both sockets until it ends.
    CloseSocket(listener_);
    CloseSocket(wake_);
    StopSockets();
}

std::string HttpServer::Url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::Serve(const std::string &path, HttpResponse response)
{
    std::lock_guard lock(mutex_);
    // Replaces an earlier response for the same path. A request already being answered keeps the
    // copy it took.
    responses_[path] = std::move(response);
}

std::vector<std::string> HttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, as the server's thread may append at any moment.
    return requests_;
}

std::string HttpServer::LastUserAgent() const
{
    std::lock_guard lock(mutex_);
    return lastUserAgent_;
}

void HttpServer::ClearRequests()
{
    std::lock_guard lock(mutex_);
    // The last User-Agent is kept; only the list of targets is emptied.
    requests_.clear();
}

int HttpServer::ClosedPort()
{
    StartSockets();
    const Socket s = OpenSocket(SOCK_STREAM);
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    // The port has to be read while the socket is still open. The socket is bound but never
    // listens.
    const bool bound = s != NoSocket && bind(Native(s), reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
                       getsockname(Native(s), reinterpret_cast<sockaddr *>(&addr), &len) == 0;
    if (s != NoSocket)
        CloseSocket(s);
    StopSockets();
    if (!bound)
        throw std::runtime_error("HttpServer: no free port");
    return ntohs(addr.sin_port);
}

// Waits until the socket can be read, or timeoutMs (for ever when negative); false when the
// server is stopping or the time ran out.
bool HttpServer::WaitReadable(Socket socket, int timeoutMs)
{
    pollfd fds[2] = {{Native(socket), POLLIN, 0}, {Native(wake_), POLLIN, 0}};
    while (!stopping_) {
        // An interrupted poll starts again with the full timeout.
        int n = Poll(fds, 2, timeoutMs);
        if (n < 0 && !Interrupted())
            return false;
        // The wake-up socket is checked first, so stopping wins over a waiting client. Its byte is
        // never read, so later waits return at once too.
        if (n == 0 || fds[1].revents)
            return false;
        // Tests for any event, not just POLLIN: a hang-up or error also counts as readable, and
        // the following receive reports it.
        if (fds[0].revents)
            return true;
    }
    return false;
}

void HttpServer::Run()
{
    while (WaitReadable(listener_)) {
        const Socket client = Accept(listener_);
        if (client == NoSocket)
            continue;
        // Runs to its end before the next accept, so a stalled client keeps later ones waiting in
        // the listen queue.
        Handle(client);
        CloseSocket(client);
    }
}

void HttpServer::Handle(Socket client)
{
    // The request head, up to its blank line (bounded).
    std::string head;
    char buffer[4096];
    // The limit is tested before each read, so the head can pass 65536 by up to one buffer less a
    // byte.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!WaitReadable(client))
            return;
        const long n = Receive(client, buffer, sizeof buffer);
        if (n <= 0)
            return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    std::size_t sp1 = requestLine.find(' ');
    std::size_t sp2 = requestLine.find(' ', sp1 + 1);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives the 6 characters "/a?b=1".
    // The query is part of the target, so it must match the path given to Serve exactly.
    std::string target = sp1 == std::string::npos ? std::string() : requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string userAgent;
    for (std::size_t pos = lineEnd + 2; pos < head.size();) {
        std::size_t end = head.find("\r\n", pos);
        std::string line = head.substr(pos, end - pos);
        if (StartsWithNoCase(line, "User-Agent:"))
            userAgent = line.substr(line.find_first_not_of(' ', 11));
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }

    HttpResponse response;
    {
        std::lock_guard lock(mutex_);
        // Recorded before anything is sent, so a client that has its response can already find its
        // request in Requests. A request without a User-Agent header sets the last one to empty.
        requests_.push_back(target);
        lastUserAgent_ = userAgent;
        auto it = responses_.find(target);
        // Copied so that the lock is free during the sending, which may take as long as the client
        // likes.
        response = it != responses_.end() ? it->second : HttpResponse::Status(404, "no such file\n");
    }

    BodySource body(response);
    using Mode = HttpResponse::Mode;
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " +
                      (response.reason.empty() ? ReasonFor(response.status) : response.reason) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // announcedLength has no effect in the Chunked and CloseDelimited modes. In the others it may
    // differ from what is sent: 100 announced for a 10-byte body leaves the client 90 bytes short
    // when the connection closes.
    if (response.mode == Mode::Chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (response.mode != Mode::CloseDelimited)
        out += "Content-Length: " +
               std::to_string(response.announcedLength >= 0 ? response.announcedLength : body.Size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!SendAll(client, out, stopping_))
        return;

    auto plain = [this, client](const char *data, std::size_t size) { return SendAll(client, data, size, stopping_); };
    switch (response.mode) {
    case Mode::Normal:
    case Mode::CloseDelimited:
        body.Send(0, body.Size(), plain);
        break;
    case Mode::CloseMidBody:
        // Integer half: of 5 bytes, 2 are sent.
        body.Send(0, body.Size() / 2, plain);
        break;
    case Mode::Chunked:
        body.Send(0, body.Size(), [this, client](const char *data, std::size_t size) {
            char sizeLine[32];
            // Each piece becomes one chunk, its size in hexadecimal: a 262144-byte block is headed
            // "40000". An empty body makes no pieces, so no zero-size chunk comes before the
            // closing one.
            std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", size);
            return SendAll(client, sizeLine, std::strlen(sizeLine), stopping_) && SendAll(client, data, size, stopping_) &&
                   SendAll(client, "\r\n", 2, stopping_);
        });
        SendAll(client, "0\r\n\r\n", stopping_);
        break;
    case Mode::Drip:
        // A piece at a time until the body is sent, the client goes (its end of the connection
        // becomes readable) or the server stops.
        for (std::int64_t at = 0; at < body.Size() && !stopping_;) {
            // With 10 bytes and dripBytes 4 the pieces are [0, 4), [4, 8) and [8, 10), and
            // beforePiece is called with 4 and 8.
            const std::int64_t to = std::min<std::int64_t>(body.Size(), at + static_cast<std::int64_t>(response.dripBytes));
            if (at > 0 && response.beforePiece)
                response.beforePiece(at);
            // The wait is both the pause between pieces and the watch on the client. Running out
            // of time gives false and the loop goes on; anything readable from the client, even
            // more data, ends the drip.
            if (!body.Send(at, to, plain) || WaitReadable(client, response.dripMilliseconds))
                break;
            at = to;
        }
        break;
    case Mode::Stall:
        // Hold the connection open, sending nothing, until the client closes it.
        while (WaitReadable(client) && Receive(client, buffer, sizeof buffer) > 0) {
        }
        break;
    }
    // Ends the sending side, which in CloseDelimited mode is what tells the client that the body
    // is complete. Run closes the socket afterwards.
    shutdown(Native(client), ShutWrite);
}

} // namespace skinwell::test
