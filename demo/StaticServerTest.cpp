// The demo catalogue server: what it answers, and that nothing outside its folder gets out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "StaticServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::demo {
namespace {

// Builds a small folder tree for each test and checks the server against it in two ways. The first
// test hands request heads straight to Respond, so it needs no socket or thread. The second runs
// the accept loop on its own thread and talks to it over loopback, then stops and joins it before
// looking at the responses and the log. Both take www as the root, which leaves secret.txt one
// level above it.
class StaticServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("www/skinwell/prod.txt", "A&&a.txt;;\n");
        dir.Write("www/skinwell/archives/pack.zip", std::string(70000, 'z'));
        dir.Write("secret.txt", "outside");
        // The link leads to the folder that holds secret.txt, so /out/secret.txt names an existing
        // file and its 403 must come from the link check, not from a missing file.
        fs::create_directory_symlink(dir / "", dir / "www" / "out");
    }
    test::TempDir dir;
};

struct Case {
    const char *request;
    int status;
    const char *servedFile; // relative to www, or null
};

TEST_F(StaticServerTest, AnswersEachRequestAndServesNothingOutsideItsFolder)
{
    // Escapes count after decoding: /skinwell/%2e%2e/%2E%2E/secret.txt becomes
    // /skinwell/../../secret.txt, which would climb from www to the real secret.txt.
    const Case cases[] = {
        {"GET /skinwell/prod.txt HTTP/1.1\r\nHost: x\r\n\r\n", 200, "skinwell/prod.txt"},
        {"GET /skinwell/prod.txt?fresh=1 HTTP/1.1\r\n\r\n", 200, "skinwell/prod.txt"},
        {"GET /skinwell//archives/./pack.zip HTTP/1.0\r\n\r\n", 200, "skinwell/archives/pack.zip"},
        {"GET /skinwell/missing.txt HTTP/1.1\r\n\r\n", 404, nullptr},
        {"GET /skinwell/ HTTP/1.1\r\n\r\n", 404, nullptr},
        {"GET /../secret.txt HTTP/1.1\r\n\r\n", 403, nullptr},
        {"GET /skinwell/%2e%2e/%2E%2E/secret.txt HTTP/1.1\r\n\r\n", 403, nullptr},
        {"GET /skinwell/..%5c..%5csecret.txt HTTP/1.1\r\n\r\n", 403, nullptr},
        {"GET /out/secret.txt HTTP/1.1\r\n\r\n", 403, nullptr},
        {"GET /skinwell/prod.txt%00.jpg HTTP/1.1\r\n\r\n", 400, nullptr},
        {"GET /skinwell/bad%zz HTTP/1.1\r\n\r\n", 400, nullptr},
        {"GET skinwell/prod.txt HTTP/1.1\r\n\r\n", 400, nullptr},
        {"hello\r\n\r\n", 400, nullptr},
        {"POST /skinwell/prod.txt HTTP/1.1\r\n\r\n", 405, nullptr},
    };
    StaticServer server(dir / "www", nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        const StaticServer::Answer answer = server.Respond(c.request);
        EXPECT_EQ(answer.status, c.status);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(answer.headers.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u);
        const std::uintmax_t length = c.servedFile ? fs::file_size(dir / "www" / c.servedFile) : answer.body.size();
        // The line ends on both sides pin the whole number, so 11 cannot pass for 110.
        EXPECT_NE(answer.headers.find("\r\nContent-Length: " + std::to_string(length) + "\r\n"), std::string::npos);
        if (c.servedFile)
            EXPECT_EQ(answer.file, fs::canonical(dir / "www" / c.servedFile));
        else
            EXPECT_TRUE(answer.file.empty());
    }
}

// A request over a real socket: the whole file comes back, HEAD sends no body, each is logged.
TEST_F(StaticServerTest, ServesOverLoopbackAndLogsEachRequest)
{
    std::ostringstream log;
    StaticServer server(dir / "www", &log);
    // Listening before the thread starts means the free port is already known when fetch asks for
    // it.
    server.Listen(0);
    std::thread runner([&] { server.Run(); });

    auto fetch = [&](const std::string &request) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string response;
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            send(fd, request.data(), request.size(), 0);
            char buffer[8192];
            ssize_t got;
            // The loop ends when the server closes the connection; 70000 bytes need at least nine
            // reads of this buffer.
            while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
                response.append(buffer, static_cast<std::size_t>(got));
        }
        close(fd);
        return response;
    };
    const std::string get = fetch("GET /skinwell/archives/pack.zip HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string head = fetch("HEAD /skinwell/prod.txt HTTP/1.1\r\n\r\n");
    server.Stop();
    // Joining first lets the log be read without a race, and a failed ASSERT below returns with no
    // thread still running.
    runner.join();

    const std::size_t bodyStart = get.find("\r\n\r\n");
    ASSERT_NE(bodyStart, std::string::npos);
    EXPECT_NE(get.find("Content-Length: 70000\r\n"), std::string::npos);
    EXPECT_NE(get.find("Content-Type: application/zip\r\n"), std::string::npos);
    EXPECT_EQ(get.substr(bodyStart + 4), std::string(70000, 'z'));
    EXPECT_NE(head.find("Content-Length: 11\r\n"), std::string::npos);
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "");
    // The log counts body bytes sent, so HEAD shows 0 although its Content-Length is 11.
    EXPECT_EQ(log.str(), "GET /skinwell/archives/pack.zip HTTP/1.1 200 70000\n"
                         "HEAD /skinwell/prod.txt HTTP/1.1 200 0\n");
}

} // namespace
} // namespace skinwell::demo
