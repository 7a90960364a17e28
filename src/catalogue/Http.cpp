#include "catalogue/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <new>

#include "platform/FileError.h"
#include "platform/FileOps.h"
#include "platform/SharedLibrary.h"

namespace skinwell {

namespace {

// The progress steps: the caller hears of every 10240 bytes written, as the Windows program
// read the body in chunks of that size.
constexpr std::size_t ChunkSize = 10240;
// What libcurl receives at once. A receive buffer as small as the progress step would cost ten
// times the system calls of a large one; the bytes are written as they come and the progress
// is then told piece by piece.
constexpr long ReceiveBufferSize = 256 * 1024;

// libcurl with the libraries it needs (TLS, Kerberos, LDAP, SSH, IDN and more) is some thirty
// shared objects. Linked to the program they would be loaded at every start, although most
// starts fetch nothing; so the library is loaded when the first request is made, and its
// functions are reached through this table.
struct CurlLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAdd = nullptr;
    decltype(&curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    std::string error; // why the library could not be loaded; empty when it was
};

template <typename Fn> bool Resolve(void *library, const char *name, Fn &fn, std::string &error)
{
    fn = reinterpret_cast<Fn>(SharedLibraryFunction(library, name));
    if (!fn && error.empty())
        error = std::string("libcurl has no ") + name;
    return fn != nullptr;
}

// Loaded and initialised once, on first use; never unloaded.
const CurlLibrary &Curl()
{
    static const CurlLibrary curl = [] {
        CurlLibrary c;
        void *library = LoadSharedLibrary(SKINWELL_CURL_LIBRARY, c.error);
        if (!library)
            return c;
        bool ok = Resolve(library, "curl_global_init", c.globalInit, c.error);
        ok = Resolve(library, "curl_easy_init", c.easyInit, c.error) && ok;
        ok = Resolve(library, "curl_easy_cleanup", c.easyCleanup, c.error) && ok;
        ok = Resolve(library, "curl_easy_setopt", c.easySetopt, c.error) && ok;
        ok = Resolve(library, "curl_easy_getinfo", c.easyGetinfo, c.error) && ok;
        ok = Resolve(library, "curl_multi_init", c.multiInit, c.error) && ok;
        ok = Resolve(library, "curl_multi_cleanup", c.multiCleanup, c.error) && ok;
        ok = Resolve(library, "curl_multi_add_handle", c.multiAdd, c.error) && ok;
        ok = Resolve(library, "curl_multi_remove_handle", c.multiRemove, c.error) && ok;
        ok = Resolve(library, "curl_multi_perform", c.multiPerform, c.error) && ok;
        ok = Resolve(library, "curl_multi_poll", c.multiPoll, c.error) && ok;
        ok = Resolve(library, "curl_multi_wakeup", c.multiWakeup, c.error) && ok;
        ok = Resolve(library, "curl_multi_info_read", c.multiInfoRead, c.error) && ok;
        if (ok && c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = "libcurl could not be initialised";
        return c;
    }();
    return curl;
}

struct EasyDeleter {
    void operator()(CURL *curl) const { Curl().easyCleanup(curl); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

using Clock = std::chrono::steady_clock;

// What one transfer collects from libcurl's callbacks. Exceptions never travel through libcurl:
// a callback keeps the first one and stops the transfer, and it is thrown again afterwards.
struct Transfer {
    CURL *curl = nullptr;
    std::string statusLine; // of the last response (the final one after redirects)
    bool headersEnded = false; // the blank line after a response's headers has arrived
    std::string location;      // the Location header of the last response, if any
    bool failedStatus = false;
    std::int64_t bodyLimit = 0; // 0: none
    std::int64_t received = 0;  // body bytes of the final response
    bool tooLarge = false;
    Clock::time_point lastArrival{}; // of the last bytes received (headers or body)
    bool outOfMemory = false;
    std::exception_ptr error;

    std::string *body = nullptr;  // HttpGet
    OutputFile *file = nullptr;   // HttpDownload
    const ProgressFn *progress = nullptr;
    std::int64_t reported = 0;    // the bytes the progress has been told of

    std::int64_t ContentLength() const
    {
        curl_off_t total = -1;
        Curl().easyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        return total < 0 ? -1 : static_cast<std::int64_t>(total);
    }

    long Status() const
    {
        long code = 0;
        Curl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
};

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Whether a Location names an address of its own scheme (letters, digits, "+", "-", "." before
// the first ":"), and that scheme is neither http nor https. A relative Location has none.
bool RedirectsToOtherScheme(std::string_view location)
{
    const std::size_t colon = location.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = location[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    const std::string_view scheme = location.substr(0, colon);
    return !EqualNoCase(scheme, "http") && !EqualNoCase(scheme, "https");
}

std::size_t OnHeader(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    std::size_t n = size * count;
    t->lastArrival = Clock::now();
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        t->statusLine = std::string(line);
        t->headersEnded = false;
        t->location.clear();
    } else if (line.size() > 9 && EqualNoCase(line.substr(0, 9), "location:")) {
        line.remove_prefix(9);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        t->location = std::string(line);
    } else if (line == "\r\n" || line == "\n") {
        t->headersEnded = true;
    }
    return n;
}

// Tells the progress of every whole piece of ChunkSize bytes written so far, and with `toTheEnd`
// also of the last, shorter one.
void ReportProgress(Transfer &t, bool toTheEnd)
{
    if (!t.progress || !*t.progress)
        return;
    const std::int64_t written = t.file->Size();
    const std::int64_t step = static_cast<std::int64_t>(ChunkSize);
    if (written - t.reported < step && !(toTheEnd && t.reported < written))
        return;
    const std::int64_t total = t.ContentLength();
    while (written - t.reported >= step || (toTheEnd && t.reported < written)) {
        t.reported = std::min(t.reported + step, written);
        (*t.progress)(t.reported, total);
    }
}

std::size_t OnBody(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    std::size_t n = size * count;
    t->lastArrival = Clock::now();
    // An error page is not the body asked for: stop at its first byte.
    if (t->Status() >= 300) {
        t->failedStatus = true;
        return 0;
    }
    t->received += static_cast<std::int64_t>(n);
    if (t->bodyLimit > 0 && t->received > t->bodyLimit) {
        t->tooLarge = true;
        return 0;
    }
    try {
        if (t->body) {
            t->body->append(data, n);
            return n;
        }
        t->file->Write(data, n);
        ReportProgress(*t, false);
        return n;
    } catch (const std::bad_alloc &) {
        t->outOfMemory = true;
        return 0;
    } catch (...) {
        t->error = std::current_exception();
        return 0;
    }
}

[[noreturn]] void Fail(const std::string &address, const std::string &reason)
{
    throw HttpError(FetchFailureText(address, reason));
}

std::string Seconds(long seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

Easy NewEasy(const std::string &address, const HttpSettings &settings, Transfer &t)
{
    const CurlLibrary &lib = Curl();
    if (!lib.error.empty())
        Fail(address, "the HTTP client could not be started (" + lib.error + ")");
    Easy curl(lib.easyInit());
    if (!curl)
        Fail(address, "the HTTP client could not be started");
    CURL *c = curl.get();
    t.curl = c;
    const auto set = lib.easySetopt;
    set(c, CURLOPT_URL, address.c_str());
    set(c, CURLOPT_NOSIGNAL, 1L);
    set(c, CURLOPT_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_FOLLOWLOCATION, 1L);
    set(c, CURLOPT_MAXREDIRS, 5L);
    set(c, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    // The stall and the total time are watched by the transfer loop (Perform) rather than by
    // libcurl's own time-outs, so that each failure is told in words of the program's own.
    t.bodyLimit = settings.bodyLimitBytes;
    if (settings.bodyLimitBytes > 0) // a body announced as larger fails before it is read
        set(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.bodyLimitBytes));
    set(c, CURLOPT_USERAGENT, settings.userAgent.c_str());
    set(c, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    set(c, CURLOPT_HEADERFUNCTION, OnHeader);
    set(c, CURLOPT_HEADERDATA, &t);
    set(c, CURLOPT_WRITEFUNCTION, OnBody);
    set(c, CURLOPT_WRITEDATA, &t);
    return curl;
}

std::string StatusReason(const Transfer &t)
{
    if (!t.statusLine.empty())
        return t.statusLine;
    return "HTTP status " + std::to_string(t.Status());
}

// A size limit in the words of the progress figures: MB of 1048576 bytes where it is a whole
// number of them.
std::string LimitText(std::int64_t bytes)
{
    if (bytes % (1 << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

// What a failure that libcurl reports means to the user, in the program's own words.
std::string TransportReason(CURLcode rc, const Transfer &t, const HttpSettings &settings)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "only http and https addresses can be fetched";
    case CURLE_URL_MALFORMAT:
        // A redirect to another scheme: the Windows libcurl fails to parse a file: address there
        // before it looks at the scheme, where the Linux one refuses the scheme.
        if (RedirectsToOtherScheme(t.location))
            return "only http and https addresses can be fetched";
        return "the address is not a valid web address";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server's name could not be found";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "the proxy's name could not be found";
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        Curl().easyGetinfo(t.curl, CURLINFO_OS_ERRNO, &osError);
        switch (ConnectErrorOf(osError)) {
        case ConnectError::Refused:
            return "the server refused the connection";
        case ConnectError::Unreachable:
            return "the server cannot be reached from this computer (no connection)";
        case ConnectError::Other:
            break;
        }
        return "no connection to the server could be made";
    }
    case CURLE_OPERATION_TIMEDOUT: // the connect time-out: the others are the transfer loop's
        return "no connection to the server could be made within " + Seconds(settings.connectTimeoutSeconds);
    case CURLE_TOO_MANY_REDIRECTS:
        return "the server redirected the request more than 5 times";
    case CURLE_PARTIAL_FILE: {
        const std::int64_t total = t.ContentLength();
        if (total >= 0)
            return "the transfer ended after " + std::to_string(t.received) + " of " + std::to_string(total) +
                   " bytes";
        return "the server closed the connection before the whole answer had arrived";
    }
    case CURLE_GOT_NOTHING:
        return "the server closed the connection without an answer";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return "the connection to the server broke off";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return "the server's answer is not one the program can read";
    case CURLE_PEER_FAILED_VERIFICATION:
        return "the server's certificate could not be verified";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return "no secure connection to the server could be made";
    case CURLE_PROXY:
        return "the proxy refused the connection";
    case CURLE_OUT_OF_MEMORY:
        return "there is not enough memory for the answer";
    default:
        return "the transfer failed (network error " + std::to_string(static_cast<int>(rc)) + ")";
    }
}

struct MultiDeleter {
    void operator()(CURLM *multi) const { Curl().multiCleanup(multi); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// The fetch under way, known to its FetchStop so that a stop wakes it at once.
class Watched {
public:
    Watched(FetchStop *stop, CURLM *multi) : stop_(stop)
    {
        if (stop_)
            stop_->Watch(multi);
    }
    ~Watched()
    {
        if (stop_)
            stop_->Watch(nullptr);
    }
    Watched(const Watched &) = delete;
    Watched &operator=(const Watched &) = delete;

private:
    FetchStop *stop_;
};

// Runs the transfer and throws for every way it can fail. libcurl's multi interface runs it, so
// that this loop sees the transfer at least once a second while nothing arrives, and at once when
// another thread stops it: it ends a transfer that has received nothing for the stall time, one
// that has taken longer than its total time, and one whose FetchStop was given.
void Perform(const std::string &address, Transfer &t, const HttpSettings &settings)
{
    const CurlLibrary &lib = Curl();
    if (settings.stop && settings.stop->Stopped())
        throw HttpStopped(FetchFailureText(address, "the fetch was stopped"));
    Multi multi(lib.multiInit());
    if (!multi || lib.multiAdd(multi.get(), t.curl) != CURLM_OK)
        Fail(address, "the HTTP client could not be started");
    const Watched watched(settings.stop, multi.get());

    const Clock::time_point start = Clock::now();
    t.lastArrival = start;
    const auto stallTime = std::chrono::seconds(settings.stallTimeoutSeconds);
    const auto totalTime = std::chrono::seconds(settings.totalTimeoutSeconds);
    bool stopped = false, stalled = false, tooLong = false;
    CURLcode rc = CURLE_OK;
    bool done = false;
    bool multiFailed = false;
    while (!done) {
        int running = 0;
        if (lib.multiPerform(multi.get(), &running) != CURLM_OK) {
            multiFailed = true;
            break;
        }
        int left = 0;
        while (CURLMsg *message = lib.multiInfoRead(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                rc = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        const Clock::time_point now = Clock::now();
        if (settings.stop && settings.stop->Stopped()) {
            stopped = true;
            break;
        }
        if (settings.stallTimeoutSeconds > 0 && now - t.lastArrival >= stallTime) {
            stalled = true;
            break;
        }
        if (settings.totalTimeoutSeconds > 0 && now - start >= totalTime) {
            tooLong = true;
            break;
        }
        if (lib.multiPoll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
            multiFailed = true;
            break;
        }
    }
    lib.multiRemove(multi.get(), t.curl);

    if (t.error) {
        try {
            std::rethrow_exception(t.error);
        } catch (const FileError &e) {
            throw FileError(e.Code(), FetchFailureText(address, e.what()));
        }
    }
    if (stopped)
        throw HttpStopped(FetchFailureText(address, "the fetch was stopped"));
    if (t.failedStatus || (done && rc == CURLE_OK && t.Status() >= 300))
        Fail(address, StatusReason(t));
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        Fail(address, "the server sent more than " + LimitText(settings.bodyLimitBytes));
    if (tooLong)
        Fail(address, "the transfer took longer than " + Seconds(settings.totalTimeoutSeconds));
    if (stalled)
        Fail(address, "the server sent nothing for " + Seconds(settings.stallTimeoutSeconds));
    if (t.outOfMemory)
        Fail(address, "there is not enough memory for the answer");
    if (multiFailed)
        Fail(address, "the transfer failed");
    if (rc == CURLE_OUT_OF_MEMORY && !t.headersEnded) {
        // What libcurl reports for a header line longer than it reads.
        Fail(address, "the server sent a header line longer than " + LimitText(CURL_MAX_HTTP_HEADER));
    }
    if (rc != CURLE_OK)
        Fail(address, TransportReason(rc, t, settings));
}

} // namespace

void FetchStop::Stop()
{
    stopped_.store(true, std::memory_order_release);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (multi_)
        Curl().multiWakeup(multi_);
}

void FetchStop::Watch(void *multi)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    multi_ = multi;
}

HttpSettings WithoutFetchLimits(HttpSettings settings)
{
    settings.bodyLimitBytes = 0;
    settings.totalTimeoutSeconds = 0;
    return settings;
}

std::string FetchFailureText(const std::string &address, const std::string &reason)
{
    return "Cannot fetch \"" + address + "\": " + reason;
}

std::string HttpGet(const std::string &address, const HttpSettings &settings)
{
    std::string body;
    Transfer t;
    t.body = &body;
    Easy curl = NewEasy(address, settings, t);
    Perform(address, t, settings);
    return body;
}

void HttpDownload(const std::string &address, OutputFile &file, const ProgressFn &progress,
                  const HttpSettings &settings)
{
    Transfer t;
    t.file = &file;
    t.progress = &progress;
    Easy curl = NewEasy(address, settings, t);
    Perform(address, t, settings);
    ReportProgress(t, true);
    // libcurl reports a body cut short of its Content-Length itself; this holds the promise
    // should a response ever slip through with fewer bytes.
    const std::int64_t total = t.ContentLength();
    if (total >= 0 && file.Size() < total)
        Fail(address, "the transfer ended after " + std::to_string(file.Size()) + " of " + std::to_string(total) +
                          " bytes");
}

} // namespace skinwell
