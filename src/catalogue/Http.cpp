#include "catalogue/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/FileOps.h"

namespace skinwell {

namespace {

constexpr std::size_t ChunkSize = 10240;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// What one transfer collects from libcurl's callbacks. Exceptions never travel through libcurl:
// a callback keeps the first one and stops the transfer, and it is thrown again afterwards.
struct Transfer {
    CURL *curl = nullptr;
    std::string statusLine; // of the last response (the final one after redirects)
    bool failedStatus = false;
    std::exception_ptr error;

    std::string *body = nullptr;  // HttpGet
    OutputFile *file = nullptr;   // HttpDownload
    const ProgressFn *progress = nullptr;

    long Status() const
    {
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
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
    }
    return n;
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
    try {
        if (t->body) {
            t->body->append(data, n);
            return n;
        }
        curl_off_t total = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        for (std::size_t done = 0; done < n;) {
            std::size_t piece = std::min(ChunkSize, n - done);
            t->file->Write(data + done, piece);
            done += piece;
            if (t->progress && *t->progress)
                (*t->progress)(t->file->Size(), total < 0 ? -1 : static_cast<std::int64_t>(total));
        }
        return n;
    } catch (...) {
        t->error = std::current_exception();
        return 0;
    }
}

Easy NewEasy(const std::string &address, const HttpSettings &settings, Transfer &t, char *errorBuffer)
{
    GlobalInit();
    Easy curl(curl_easy_init());
    if (!curl)
        throw HttpError("Cannot fetch \"" + address + "\": the HTTP client could not be started");
    CURL *c = curl.get();
    t.curl = c;
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings.stallTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(ChunkSize));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    return curl;
}

[[noreturn]] void Fail(const std::string &address, const std::string &reason)
{
    throw HttpError("Cannot fetch \"" + address + "\": " + reason);
}

std::string StatusReason(const Transfer &t)
{
    if (!t.statusLine.empty())
        return t.statusLine;
    return "HTTP status " + std::to_string(t.Status());
}

// Runs the transfer and throws for every way it can fail.
void Perform(const std::string &address, Transfer &t, const char *errorBuffer)
{
    CURLcode rc = curl_easy_perform(t.curl);
    if (t.error)
        std::rethrow_exception(t.error);
    if (t.failedStatus || (rc == CURLE_OK && t.Status() >= 300))
        Fail(address, StatusReason(t));
    if (rc != CURLE_OK)
        Fail(address, errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc)));
}

} // namespace

std::string HttpGet(const std::string &address, const HttpSettings &settings)
{
    std::string body;
    Transfer t;
    t.body = &body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Easy curl = NewEasy(address, settings, t, errorBuffer);
    Perform(address, t, errorBuffer);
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
    Perform(address, t, errorBuffer);
    // libcurl reports a body cut short of its Content-Length itself; this holds the promise
    // should a response ever slip through with fewer bytes.
    curl_off_t total = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    if (total >= 0 && file.Size() < total)
        Fail(address, "the transfer ended after " + std::to_string(file.Size()) + " of " + std::to_string(total) +
                          " bytes");
}

} // namespace skinwell
