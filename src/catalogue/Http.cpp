#include "catalogue/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <new>

#include "platform/FileError.h"
#include "platform/FileOps.h"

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
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    std::string error; // why the library could not be loaded; empty when it was
};

template <typename Fn> bool Resolve(void *library, const char *name, Fn &fn, std::string &error)
{
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn && error.empty())
        error = std::string("libcurl has no ") + name;
    return fn != nullptr;
}

// Loaded and initialised once, on first use; never unloaded.
const CurlLibrary &Curl()
{
    static const CurlLibrary curl = [] {
        CurlLibrary c;
        void *library = dlopen(SKINWELL_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char *why = dlerror();
            c.error = why ? why : "cannot load " SKINWELL_CURL_LIBRARY;
            return c;
        }
        bool ok = Resolve(library, "curl_global_init", c.globalInit, c.error);
        ok = Resolve(library, "curl_easy_init", c.easyInit, c.error) && ok;
        ok = Resolve(library, "curl_easy_cleanup", c.easyCleanup, c.error) && ok;
        ok = Resolve(library, "curl_easy_setopt", c.easySetopt, c.error) && ok;
        ok = Resolve(library, "curl_easy_getinfo", c.easyGetinfo, c.error) && ok;
        ok = Resolve(library, "curl_easy_perform", c.easyPerform, c.error) && ok;
        ok = Resolve(library, "curl_easy_strerror", c.easyStrerror, c.error) && ok;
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

// What one transfer collects from libcurl's callbacks. Exceptions never travel through libcurl:
// a callback keeps the first one and stops the transfer, and it is thrown again afterwards.
struct Transfer {
    CURL *curl = nullptr;
    std::string statusLine; // of the last response (the final one after redirects)
    bool headersEnded = false; // the blank line after a response's headers has arrived
    bool failedStatus = false;
    std::int64_t bodyLimit = 0; // 0: none
    std::int64_t received = 0;  // body bytes of the final response
    bool tooLarge = false;
    std::chrono::steady_clock::time_point deadline{}; // of a transfer with a total time limit
    bool tooLong = false;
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

std::size_t OnHeader(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        t->statusLine = std::string(line);
        t->headersEnded = false;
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

// Called by libcurl often while data arrive and about once a second while none do.
int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    if (std::chrono::steady_clock::now() < t->deadline)
        return 0;
    t->tooLong = true;
    return 1; // ends the transfer
}

[[noreturn]] void Fail(const std::string &address, const std::string &reason)
{
    throw HttpError(FetchFailureText(address, reason));
}

Easy NewEasy(const std::string &address, const HttpSettings &settings, Transfer &t, char *errorBuffer)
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
    set(c, CURLOPT_ERRORBUFFER, errorBuffer);
    set(c, CURLOPT_NOSIGNAL, 1L);
    set(c, CURLOPT_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_FOLLOWLOCATION, 1L);
    set(c, CURLOPT_MAXREDIRS, 5L);
    set(c, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    set(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(c, CURLOPT_LOW_SPEED_TIME, settings.stallTimeoutSeconds);
    t.bodyLimit = settings.bodyLimitBytes;
    if (settings.bodyLimitBytes > 0) // a body announced as larger fails before it is read
        set(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.bodyLimitBytes));
    if (settings.totalTimeoutSeconds > 0) {
        // Kept here rather than as libcurl's CURLOPT_TIMEOUT, whose failure reads like the other
        // time-outs': this one says what it is.
        t.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings.totalTimeoutSeconds);
        set(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        set(c, CURLOPT_XFERINFODATA, &t);
        set(c, CURLOPT_NOPROGRESS, 0L);
    }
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

// Runs the transfer and throws for every way it can fail.
void Perform(const std::string &address, Transfer &t, const HttpSettings &settings, const char *errorBuffer)
{
    CURLcode rc = Curl().easyPerform(t.curl);
    if (t.error) {
        try {
            std::rethrow_exception(t.error);
        } catch (const FileError &e) {
            throw FileError(e.Code(), FetchFailureText(address, e.what()));
        }
    }
    if (t.failedStatus || (rc == CURLE_OK && t.Status() >= 300))
        Fail(address, StatusReason(t));
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        Fail(address, "the server sent more than " + LimitText(settings.bodyLimitBytes));
    if (t.tooLong)
        Fail(address, "the transfer took longer than " + std::to_string(settings.totalTimeoutSeconds) +
                          (settings.totalTimeoutSeconds == 1 ? " second" : " seconds"));
    if (t.outOfMemory)
        Fail(address, "there is not enough memory for the answer");
    if (rc == CURLE_OUT_OF_MEMORY && !t.headersEnded) {
        // What libcurl reports for a header line longer than it reads.
        Fail(address, "the server sent a header line longer than " + LimitText(CURL_MAX_HTTP_HEADER));
    }
    if (rc != CURLE_OK)
        Fail(address, errorBuffer[0] ? std::string(errorBuffer) : std::string(Curl().easyStrerror(rc)));
}

} // namespace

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
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Easy curl = NewEasy(address, settings, t, errorBuffer);
    Perform(address, t, settings, errorBuffer);
    return body;
}

void HttpDownload(const std::string &address, OutputFile &file, const ProgressFn &progress,
                  const HttpSettings &settings)
{
    Transfer t;
    t.file = &file;
    t.progress = &progress;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Easy curl = NewEasy(address, settings, t, errorBuffer);
    Perform(address, t, settings, errorBuffer);
    ReportProgress(t, true);
    // libcurl reports a body cut short of its Content-Length itself; this holds the promise
    // should a response ever slip through with fewer bytes.
    const std::int64_t total = t.ContentLength();
    if (total >= 0 && file.Size() < total)
        Fail(address, "the transfer ended after " + std::to_string(file.Size()) + " of " + std::to_string(total) +
                          " bytes");
}

} // namespace skinwell
