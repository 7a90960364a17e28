#pragma once
// HTTP GET on libcurl: http and https only (redirects too, at most five), time-outs so a dead
// server cannot hang the program for ever, and a stop that another thread can give at any time.
// Every failure is told in the program's own words; none of libcurl's texts reach the user.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace skinwell {

class OutputFile;

// A failed request; the text names the address and the reason.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request ended because its FetchStop was given.
class HttpStopped : public HttpError {
public:
    using HttpError::HttpError;
};

// Ends fetches from another thread: the window that is closed during a transfer. A fetch under
// way when Stop is called ends at once with HttpStopped, and so does every fetch started later
// with the same FetchStop.
class FetchStop {
public:
    FetchStop() = default;
    FetchStop(const FetchStop &) = delete;
    FetchStop &operator=(const FetchStop &) = delete;

    void Stop(); // any thread
    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }

    // For the client: the fetch under way that Stop wakes (a libcurl multi handle), or null.
    void Watch(void *multi);

private:
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    void *multi_ = nullptr;
};

struct HttpSettings {
    long connectTimeoutSeconds = 15;
    // A fetch that receives nothing for this long fails: "the server sent nothing for 30 seconds".
    long stallTimeoutSeconds = 30;
    // The limits of a catalogue fetch (a product or livery list, a preview): a body past
    // bodyLimitBytes, or a transfer that lasts longer than totalTimeoutSeconds in all, fails. 0 is
    // no limit, as for a livery archive: large archives on slow lines are normal.
    std::int64_t bodyLimitBytes = std::int64_t{16} << 20;
    long totalTimeoutSeconds = 120;
    std::string userAgent = "Skinwell";
    FetchStop *stop = nullptr; // not owned; null: the fetch cannot be stopped
};

// The settings for a livery archive: those given, without the limits of a catalogue fetch.
HttpSettings WithoutFetchLimits(HttpSettings settings);

// The text of a failed fetch: 'Cannot fetch "<address>": <reason>'.
std::string FetchFailureText(const std::string &address, const std::string &reason);

// The body of a successful response (status below 300).
std::string HttpGet(const std::string &address, const HttpSettings &settings = {});

// Called for every 10240 bytes written, and for the last, shorter piece once the body is complete:
// bytes so far, Content-Length (-1 if unknown). Called on the thread that runs the fetch.
using ProgressFn = std::function<void(std::int64_t downloaded, std::int64_t total)>;

// Streams the body into the file as it arrives, telling the progress in steps of 10240 bytes.
// Throws HttpError on a transport failure, a status of 300 or more, or fewer bytes than the Content-Length announced;
// a write that fails (a full disk) throws FileError with its code and a text that names the address.
void HttpDownload(const std::string &address, OutputFile &file, const ProgressFn &progress = {},
                  const HttpSettings &settings = {});

} // namespace skinwell
