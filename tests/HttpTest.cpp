// HTTP GET and download against a real server on 127.0.0.1.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <link.h>
#endif

#include <chrono>
#include <thread>

#include "catalogue/Http.h"
#include "platform/FileOps.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"

namespace skinwell {
namespace {

using test::HttpResponse;
using test::HttpServer;
using Mode = HttpResponse::Mode;

// Short time-outs so the failure cases end quickly.
HttpSettings Quick()
{
    HttpSettings s;
    s.connectTimeoutSeconds = 2;
    s.stallTimeoutSeconds = 1;
    return s;
}

std::string ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const HttpError &e) {
        return e.what();
    }
    return "(no HttpError)";
}

struct Chunk {
    std::int64_t downloaded;
    std::int64_t total;
};

struct Downloaded {
    std::string bytes;
    std::vector<Chunk> chunks;
};

Downloaded Download(const std::string &url, const HttpSettings &settings = Quick())
{
    test::TempDir dir;
    std::string path = (dir / "archive.zip").string();
    Downloaded result;
    {
        OutputFile file(path);
        HttpDownload(url, file, [&](std::int64_t d, std::int64_t t) { result.chunks.push_back({d, t}); }, settings);
    }
    result.bytes = dir.Read("archive.zip");
    return result;
}

std::string Pattern(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

bool CurlLoaded()
{
#ifdef _WIN32
    // Any module of the process whose name begins with "libcurl".
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more && !found; more = Module32NextW(snapshot, &module))
        found = _wcsnicmp(module.szModule, L"libcurl", 7) == 0;
    CloseHandle(snapshot);
    return found;
#else
    return dl_iterate_phdr(
               [](dl_phdr_info *info, std::size_t, void *) {
                   return std::string_view(info->dlpi_name).find("/libcurl") != std::string_view::npos ? 1 : 0;
               },
               nullptr) != 0;
#endif
}

// libcurl and the libraries it needs are loaded by the first request, not with the program.
// (First in this file: run as one process, the other tests would have loaded it already.)
TEST(HttpClient, LoadedByTheFirstRequest)
{
    if (CurlLoaded())
        GTEST_SKIP() << "a request was made earlier in this process";
    HttpServer server;
    server.Serve("/skinwell/prod.txt", "A&&a.txt;;\n");
    EXPECT_EQ(HttpGet(server.Url("/skinwell/prod.txt")), "A&&a.txt;;\n");
    EXPECT_TRUE(CurlLoaded());
}

TEST(HttpGet, BodyOfTheExactPathWithOurUserAgent)
{
    HttpServer server;
    server.Serve("/skinwell/prod.txt", "A&&a.txt;;\n");
    server.Serve("/skinwell/a%20b.txt?x=1", "query");
    EXPECT_EQ(HttpGet(server.Url("/skinwell/prod.txt")), "A&&a.txt;;\n");
    EXPECT_EQ(HttpGet(server.Url("/skinwell/a%20b.txt?x=1")), "query");
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/skinwell/prod.txt", "/skinwell/a%20b.txt?x=1"}));
    EXPECT_EQ(server.LastUserAgent(), "Skinwell");
}

TEST(HttpGet, FollowsUpToFiveRedirects)
{
    HttpServer server;
    for (int i = 0; i < 6; ++i)
        server.Serve("/r" + std::to_string(i), HttpResponse::Redirect("/r" + std::to_string(i + 1)));
    server.Serve("/r6", "arrived");
    EXPECT_EQ(HttpGet(server.Url("/r1")), "arrived"); // five redirects
    // A redirect with a page of its own, as most servers send: the page is not the body.
    HttpResponse withPage = HttpResponse::Redirect("/r6", 301);
    withPage.body = "<html>Moved to /r6</html>";
    server.Serve("/moved", withPage);
    EXPECT_EQ(HttpGet(server.Url("/moved")), "arrived");
    EXPECT_NE(ErrorOf([&] { HttpGet(server.Url("/r0")); }), "(no HttpError)"); // six
}

// Every failure throws HttpError naming the address and the reason in the program's own words
// (never libcurl's), from both the GET and the download.
TEST(HttpFailures, NameTheAddressAndTheReason)
{
    HttpServer server;
    server.Serve("/stall", HttpResponse::Ok(Pattern(1000), Mode::Stall));
    server.Serve("/toFile", HttpResponse::Redirect("file:///etc/passwd"));
    server.Serve("/toFtp", HttpResponse::Redirect("ftp://127.0.0.1/x"));
    server.Serve("/forbidden", HttpResponse::Status(403, "go away"));
    server.Serve("/half", HttpResponse::Ok(Pattern(40000), Mode::CloseMidBody));
    for (int i = 0; i < 7; ++i)
        server.Serve("/loop" + std::to_string(i), HttpResponse::Redirect("/loop" + std::to_string(i + 1)));
    const std::string refused = "http://127.0.0.1:" + std::to_string(HttpServer::ClosedPort()) + "/skinwell/prod.txt";
    const std::string noScheme = "only http and https addresses can be fetched";

    struct Case {
        std::string url;
        std::string reason; // the text after the address
    } cases[] = {
        {refused, "the server refused the connection"},
        {server.Url("/skinwell/missing.txt"), "HTTP/1.1 404 Not Found"},
        {server.Url("/forbidden"), "HTTP/1.1 403 Forbidden"},
        {server.Url("/stall"), "the server sent nothing for 1 second"},
        {server.Url("/half"), "the transfer ended after 20000 of 40000 bytes"},
        {"file:///etc/passwd", noScheme},
        {"ftp://127.0.0.1:" + std::to_string(HttpServer::ClosedPort()) + "/x", noScheme},
        {server.Url("/toFile"), noScheme},
        {server.Url("/toFtp"), noScheme},
        {server.Url("/loop0"), "the server redirected the request more than 5 times"},
        {"http://[::1", "the address is not a valid web address"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        const std::string expected = "Cannot fetch \"" + c.url + "\": " + c.reason;
        EXPECT_EQ(ErrorOf([&] { HttpGet(c.url, Quick()); }), expected);
        EXPECT_EQ(ErrorOf([&] { Download(c.url); }), expected);
    }
    EXPECT_EQ(ErrorOf([&] { HttpGet(server.Url("/skinwell/missing.txt")); }),
              "Cannot fetch \"" + server.Url("/skinwell/missing.txt") + "\": HTTP/1.1 404 Not Found");
    // Nothing was fetched from a scheme other than http.
    for (const std::string &path : server.Requests())
        EXPECT_EQ(path.find("passwd"), std::string::npos);
}

// A server silent for the stall time ends the fetch, also after part of the body has arrived;
// one that keeps sending, however slowly, does not.
TEST(HttpFailures, NothingForTheStallTimeEndsTheFetch)
{
    HttpServer server;
    HttpResponse silent = HttpResponse::Ok(Pattern(1000), Mode::Drip);
    silent.dripBytes = 500;          // the first half, then ...
    silent.dripMilliseconds = 60000; // ... nothing for a minute
    server.Serve("/silent", silent);
    HttpResponse slow = HttpResponse::Ok(Pattern(5), Mode::Drip);
    slow.dripBytes = 1;
    slow.dripMilliseconds = 350; // never a second without a byte
    server.Serve("/slow", slow);
    const std::string address = server.Url("/silent");
    EXPECT_EQ(ErrorOf([&] { Download(address); }),
              "Cannot fetch \"" + address + "\": the server sent nothing for 1 second");
    EXPECT_EQ(HttpGet(server.Url("/slow"), Quick()), Pattern(5));
}

// A FetchStop given from another thread ends a fetch under way at once (long before its server
// would have finished, or its stall time run out), and a fetch started after it at its start.
TEST(HttpStop, EndsTheFetchUnderWayAndEveryLaterOne)
{
    HttpServer server;
    HttpResponse drip = HttpResponse::Ok(Pattern(100000), Mode::Drip);
    drip.dripBytes = 100;
    drip.dripMilliseconds = 50; // 50 seconds in all
    server.Serve("/drip.zip", drip);
    server.Serve("/stall", HttpResponse::Ok(Pattern(1000), Mode::Stall));
    for (const char *path : {"/drip.zip", "/stall"}) {
        SCOPED_TRACE(path);
        FetchStop stop;
        HttpSettings settings = WithoutFetchLimits(Quick());
        settings.stallTimeoutSeconds = 60;
        settings.stop = &stop;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.Stop();
        });
        const auto start = std::chrono::steady_clock::now();
        std::string text;
        try {
            Download(server.Url(path), settings);
        } catch (const HttpStopped &e) {
            text = e.what();
        }
        stopper.join();
        EXPECT_EQ(text, "Cannot fetch \"" + server.Url(path) + "\": the fetch was stopped");
        // A bound so the test cannot hang: the transfers themselves would take a minute.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        server.ClearRequests();
        EXPECT_THROW(HttpGet(server.Url("/skinwell/missing.txt"), settings), HttpStopped);
        EXPECT_TRUE(server.Requests().empty());
    }
}

// A catalogue fetch (a list with HttpGet, a preview with HttpDownload) has limits: a body past
// 16 MB, however the server sends it or what length it announces, a server that drips its answer
// for longer than the time allowed (here 1 second instead of 120) and a header line too long to
// read each end the fetch with a text that names the address and the limit.
TEST(HttpLimits, ACatalogueFetchEndsAtItsLimitsNamingThem)
{
    HttpServer server;
    HttpResponse endless = HttpResponse::Ok("endless list ", Mode::Chunked);
    endless.repeatTo = std::int64_t{1} << 40;
    server.Serve("/endless", endless);
    HttpResponse closeDelimited = endless;
    closeDelimited.mode = Mode::CloseDelimited;
    server.Serve("/close-delimited", closeDelimited);
    HttpResponse announced = HttpResponse::Ok("a little");
    announced.announcedLength = std::int64_t{1} << 40;
    server.Serve("/announced", announced);
    server.Serve("/just-16-mb", HttpResponse::Ok(std::string(16 << 20, 'j')));
    server.Serve("/one-more", HttpResponse::Ok(std::string((16 << 20) + 1, 'o'), Mode::Chunked));
    HttpResponse drip = HttpResponse::Ok(Pattern(100000), Mode::Drip);
    drip.dripBytes = 2;
    drip.dripMilliseconds = 100; // 20 bytes a second: never a stall
    server.Serve("/drip", drip);
    HttpResponse header = HttpResponse::Ok("body");
    header.headers.emplace_back("X-Long", std::string(1 << 20, 'h')); // ten times the limit
    server.Serve("/long-header", header);

    HttpSettings settings = Quick();
    settings.stallTimeoutSeconds = 30;
    settings.totalTimeoutSeconds = 1;
    EXPECT_EQ(HttpSettings{}.bodyLimitBytes, 16 << 20);
    EXPECT_EQ(HttpSettings{}.totalTimeoutSeconds, 120);
    struct Case {
        const char *path;
        std::string reason;
    } cases[] = {
        {"/endless", "the server sent more than 16 MB"},
        {"/close-delimited", "the server sent more than 16 MB"},
        {"/announced", "the server sent more than 16 MB"},
        {"/one-more", "the server sent more than 16 MB"},
        {"/drip", "the transfer took longer than 1 second"},
        {"/long-header", "the server sent a header line longer than 100 KB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const std::string expected = "Cannot fetch \"" + server.Url(c.path) + "\": " + c.reason;
        EXPECT_EQ(ErrorOf([&] { HttpGet(server.Url(c.path), settings); }), expected);
        EXPECT_EQ(ErrorOf([&] { Download(server.Url(c.path), settings); }), expected);
    }
    EXPECT_EQ(HttpGet(server.Url("/just-16-mb"), settings).size(), std::size_t{16} << 20);
}

// A livery archive has no size limit: large archives are normal.
TEST(HttpLimits, AnArchiveDownloadHasNoSizeLimit)
{
    HttpServer server;
    const std::string big = Pattern((17 << 20) + 5);
    server.Serve("/big.zip", HttpResponse::Ok(big, Mode::Chunked));
    EXPECT_TRUE(Download(server.Url("/big.zip"), WithoutFetchLimits(Quick())).bytes == big);
}

TEST(HttpDownload, ChunksOfAtMost10240BytesWithTheTotal)
{
    HttpServer server;
    const std::string body = Pattern(100000);
    server.Serve("/pack.zip", body);
    Downloaded d = Download(server.Url("/pack.zip"));
    EXPECT_EQ(d.bytes, body);
    ASSERT_FALSE(d.chunks.empty());
    std::int64_t previous = 0;
    for (const Chunk &c : d.chunks) {
        EXPECT_GT(c.downloaded, previous);
        EXPECT_LE(c.downloaded - previous, 10240);
        EXPECT_EQ(c.total, 100000);
        previous = c.downloaded;
    }
    EXPECT_EQ(previous, 100000);
}

// The progress hears of every 10240 bytes and of the rest once the body is complete, however the
// network cut the body: around one step, and over several receives, with and without a length.
TEST(HttpDownload, ProgressEvery10240BytesThenTheRest)
{
    struct Case {
        std::size_t size;
        Mode mode;
    } cases[] = {{1, Mode::Normal},         {10239, Mode::Normal},  {10240, Mode::Normal},
                 {10241, Mode::Normal},     {600001, Mode::Normal}, {600001, Mode::Chunked},
                 {20480, Mode::CloseDelimited}};
    HttpServer server;
    for (const Case &c : cases) {
        const std::string path = "/pack" + std::to_string(c.size) + "-" + std::to_string(static_cast<int>(c.mode));
        SCOPED_TRACE(path);
        const std::string body = Pattern(c.size);
        server.Serve(path, HttpResponse::Ok(body, c.mode));
        Downloaded d = Download(server.Url(path));
        EXPECT_EQ(d.bytes, body);
        std::vector<std::int64_t> figures, expected;
        for (const Chunk &chunk : d.chunks) {
            figures.push_back(chunk.downloaded);
            EXPECT_EQ(chunk.total, c.mode == Mode::Normal ? static_cast<std::int64_t>(c.size) : -1);
        }
        for (std::size_t k = 10240; k < c.size; k += 10240)
            expected.push_back(static_cast<std::int64_t>(k));
        expected.push_back(static_cast<std::int64_t>(c.size));
        EXPECT_EQ(figures, expected);
    }
}

TEST(HttpDownload, WithoutContentLengthTheTotalIsUnknown)
{
    HttpServer server;
    const std::string body = Pattern(50000);
    server.Serve("/chunked", HttpResponse::Ok(body, Mode::Chunked));
    server.Serve("/closed", HttpResponse::Ok(body, Mode::CloseDelimited));
    for (const char *path : {"/chunked", "/closed"}) {
        SCOPED_TRACE(path);
        Downloaded d = Download(server.Url(path));
        EXPECT_EQ(d.bytes, body);
        ASSERT_FALSE(d.chunks.empty());
        EXPECT_EQ(d.chunks.back().downloaded, 50000);
        for (const Chunk &c : d.chunks)
            EXPECT_EQ(c.total, -1);
    }
}

TEST(HttpDownload, ShortBodyFails)
{
    HttpServer server;
    server.Serve("/half", HttpResponse::Ok(Pattern(40000), Mode::CloseMidBody));
    HttpResponse lying = HttpResponse::Ok(Pattern(1000));
    lying.announcedLength = 5000;
    server.Serve("/lying", lying);
    for (const char *path : {"/half", "/lying"}) {
        std::string url = server.Url(path);
        std::string text = ErrorOf([&] { Download(url); });
        EXPECT_EQ(text.rfind("Cannot fetch \"" + url + "\": ", 0), 0u) << text;
    }
}

TEST(HttpDownload, ProgressFailureStopsTheTransfer)
{
    HttpServer server;
    server.Serve("/big", HttpResponse::Ok(Pattern(200000)));
    test::TempDir dir;
    OutputFile file((dir / "a.zip").string());
    int calls = 0;
    EXPECT_THROW(HttpDownload(server.Url("/big"), file,
                              [&](std::int64_t, std::int64_t) {
                                  if (++calls == 2)
                                      throw std::logic_error("label");
                              }),
                 std::logic_error);
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace skinwell
