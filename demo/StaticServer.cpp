/*
 * Serves the files below one folder over HTTP on the loopback address, in a single thread, with
 * one request per connection. Listen must succeed before Run, which waits on both the listening
 * socket and a pipe that Stop writes to. Run hands each accepted connection to Serve, which reads
 * the request head, asks Respond for an Answer and sends it. Respond sends nothing itself: it
 * settles the status and headers and gives either a short text body or the path of a file for
 * Serve to stream.
 */
#include "StaticServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace skinwell::demo {

namespace {

// Checked before each read, so a head can pass it by almost one 4096-byte buffer.
constexpr std::size_t MaxRequestHead = 16 * 1024;

// Reads errno, so it has to be called before another system call can change it.
std::string SystemError(const std::string &what) { return what + ": " + std::strerror(errno); }

const char *Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Error";
    }
}

// The extension is lowered first, so PHOTO.JPG counts as .jpg. The cast to unsigned char is needed
// because tolower is undefined for negative values.
std::string ContentType(const fs::path &file)
{
    std::string ext = file.extension().string();
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".txt")
        return "text/plain";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".bmp")
        return "image/bmp";
    if (ext == ".zip")
        return "application/zip";
    return "application/octet-stream";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decodes a path; false for a malformed escape.
bool Decode(const std::string &in, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 fails, while "%41" passes and
        // gives 4 * 16 + 1 = 65, the letter A. Decoded characters are not looked at again, so
        // "%2541" becomes "%41".
        if (i + 2 >= in.size())
            return false;
        const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool Within(const fs::path &root, const fs::path &path)
{
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *r != *p)
            return false;
    return true;
}

// One send may take only part of the data, so the loop moves on by what was accepted. MSG_NOSIGNAL
// turns a connection closed by the client into a failed call instead of a SIGPIPE that would end
// the process.
bool SendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace

StaticServer::StaticServer(fs::path root, std::ostream *log) : root_(std::move(root)), log_(log)
{
    // Throws if the folder does not exist. With links resolved here, Respond can compare this path
    // with the resolved path of a requested file.
    root_ = fs::canonical(root_);
    int fds[2];
    // Non-blocking, so that Stop cannot hang on a full pipe.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(SystemError("pipe"));
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
}

StaticServer::~StaticServer()
{
    for (int fd : {listener_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            close(fd);
}

void StaticServer::Listen(std::uint16_t port)
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error(SystemError("socket"));
    const int yes = 1;
    // Lets a restarted server take its port again while old connections are still in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error(SystemError("cannot listen on 127.0.0.1:" + std::to_string(port)));
    if (listen(listener_, 16) != 0)
        throw std::runtime_error(SystemError("listen"));
    // Port 0 lets the system choose a free port, so the real number is read back from the socket.
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
    port_ = ntohs(address.sin_port);
}

void StaticServer::Stop()
{
    const char byte = 1;
    // The result can be ignored: if the pipe is full, it already holds bytes that wake Run.
    // Nothing reads the byte, so a Run started after Stop returns at once.
    [[maybe_unused]] ssize_t ignored = write(wakeWrite_, &byte, 1);
}

void StaticServer::Run()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(SystemError("poll"));
        }
        // Looked at before the listener, so a stop wins over waiting clients. A request already in
        // Serve is finished first, as it runs in this same thread.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // Serve leaves the connection open; closing it is this loop's task.
            Serve(connection);
            close(connection);
        }
    }
}

void StaticServer::Serve(int connection)
{
    // A client that sends nothing must not hold the one thread for long.
    timeval timeout{5, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    std::string head;
    char buffer[4096];
    // Searching the whole head finds a blank line split over two reads. A timeout, an error or a
    // closed connection ends the loop, and whatever has arrived is still answered.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < MaxRequestHead) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    if (head.empty())
        return;

    const Answer answer = Respond(head);
    std::uintmax_t sentBytes = 0;
    bool ok = SendAll(connection, answer.headers.data(), answer.headers.size());
    // A HEAD request gets the same headers, including the length, but no content, and is logged
    // with 0 bytes.
    if (ok && !answer.headOnly) {
        if (answer.file.empty()) {
            ok = SendAll(connection, answer.body.data(), answer.body.size());
            sentBytes = answer.body.size();
        } else {
            std::ifstream in(answer.file, std::ios::binary);
            std::vector<char> chunk(64 * 1024);
            while (ok && in) {
                // The last read usually comes up short and ends the loop, but gcount still tells
                // how much to send: 100000 bytes go out as 65536 and then 34464.
                in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                const std::size_t n = static_cast<std::size_t>(in.gcount());
                if (n == 0)
                    break;
                ok = SendAll(connection, chunk.data(), n);
                if (ok)
                    sentBytes += n;
            }
        }
    }
    if (log_) {
        const std::string requestLine = head.substr(0, head.find("\r\n"));
        *log_ << requestLine << " " << answer.status << " " << sentBytes << (ok ? "" : " (cut off)") << std::endl;
    }
    shutdown(connection, SHUT_WR);
}

StaticServer::Answer StaticServer::Respond(const std::string &requestHead) const
{
    Answer answer;
    // Clearing the file makes Serve send the text body instead.
    auto plain = [&answer](int status) {
        answer.status = status;
        answer.body = std::string(Reason(status)) + "\n";
        answer.file.clear();
    };

    const std::size_t lineEnd = requestHead.find("\r\n");
    const std::string line = requestHead.substr(0, lineEnd);
    const std::size_t firstSpace = line.find(' ');
    // For "GET /a.zip HTTP/1.1" the spaces are at 3 and 10, so the target starts at 4 and is 10 -
    // 3 - 1 = 6 characters long.
    const std::size_t secondSpace = firstSpace == std::string::npos ? std::string::npos : line.find(' ', firstSpace + 1);
    std::string method, target;
    if (lineEnd == std::string::npos || secondSpace == std::string::npos ||
        line.compare(secondSpace + 1, 5, "HTTP/") != 0) {
        plain(400);
    } else {
        method = line.substr(0, firstSpace);
        target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        answer.headOnly = method == "HEAD";
        if (method != "GET" && method != "HEAD")
            plain(405);
    }

    // Status 0 means that nothing has been decided yet; a refusal above skips the path handling.
    if (answer.status == 0) {
        // Cut before decoding, so an escaped question mark stays part of the file name.
        target = target.substr(0, target.find_first_of("?#"));
        std::string decoded;
        if (target.empty() || target.front() != '/' || !Decode(target, decoded) ||
            decoded.find('\0') != std::string::npos) {
            plain(400);
        } else {
            fs::path relative;
            bool climbs = false;
            std::size_t start = 1;
            // Splitting comes after decoding, so escaped dots and slashes are judged like plain
            // ones. Empty and "." segments are dropped: "/a//b%20c.zip" becomes "a/b c.zip". For
            // "/" nothing is left, which leads to the folder itself and a 404.
            while (start <= decoded.size()) {
                std::size_t end = decoded.find('/', start);
                if (end == std::string::npos)
                    end = decoded.size();
                const std::string segment = decoded.substr(start, end - start);
                if (segment == ".." || segment.find('\\') != std::string::npos)
                    climbs = true;
                else if (!segment.empty() && segment != ".")
                    relative /= segment;
                start = end + 1;
            }
            std::error_code ec;
            // Follows links but accepts a path whose end does not exist. A link leading out of the
            // root therefore gives 403, and a missing file below it gives 404.
            const fs::path resolved = fs::weakly_canonical(root_ / relative, ec);
            if (climbs || ec || !Within(root_, resolved))
                plain(403);
            else if (!fs::is_regular_file(resolved, ec))
                plain(404);
            else {
                answer.status = 200;
                answer.file = resolved;
            }
        }
    }

    std::uintmax_t length = answer.body.size();
    std::string type = "text/plain";
    if (!answer.file.empty()) {
        std::error_code ec;
        length = fs::file_size(answer.file, ec);
        type = ContentType(answer.file);
    }
    // The length is that of the file or of the text body; "Not Found" with its newline gives 10.
    // Connection: close matches Run, which closes after one answer.
    answer.headers = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) +
                     "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(length) +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    return answer;
}

} // namespace skinwell::demo
