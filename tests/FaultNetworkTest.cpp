// A catalogue server that breaks off or stops answering: the user gets an error that names the
// address, the window is never stuck for good, and a download cut short is never taken for a
// whole archive.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/Catalogue.h"
#include "catalogue/Http.h"
#include "platform/FileError.h"
#include "platform/FileOps.h"
#ifndef _WIN32
#include "support/FileSizeLimit.h"
#endif
#include "support/HttpServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace skinwell::test {
namespace {

HttpSettings Quick()
{
    HttpSettings settings;
    settings.connectTimeoutSeconds = 2;
    settings.stallTimeoutSeconds = 1;
    return settings;
}

// 300 KB that are not all alike, so a prefix check means something.
std::string Body()
{
    std::string body;
    for (int i = 0; body.size() < 300 * 1024; ++i)
        body += "chunk " + std::to_string(i) + ";";
    return body;
}

struct BrokenServerCase {
    const char *name;
    HttpResponse::Mode mode;
};

const BrokenServerCase BrokenServers[] = {
    {"closes mid-body", HttpResponse::Mode::CloseMidBody},
    {"stalls after the headers", HttpResponse::Mode::Stall},
};

TEST(FaultNetwork, ListFetchFromABrokenServerFailsNamingTheAddress)
{
    for (const BrokenServerCase &c : BrokenServers) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.Serve("/skinwell/prod.txt", HttpResponse::Ok(Body(), c.mode));
        const std::string address = server.Url("/skinwell/prod.txt");
        try {
            HttpGet(address, Quick());
            ADD_FAILURE() << "a broken transfer was taken for the whole list";
        } catch (const HttpError &e) {
            EXPECT_NE(std::string(e.what()).find(address), std::string::npos) << e.what();
        }
    }
}

TEST(FaultNetwork, DownloadFromABrokenServerFailsAndKeepsOnlyWhatArrived)
{
    const std::string body = Body();
    for (const BrokenServerCase &c : BrokenServers) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.Serve("/files/pack.zip", HttpResponse::Ok(body, c.mode));
        const std::string address = server.Url("/files/pack.zip");
        TempDir dir;
        const std::string path = (dir / "pack.zip").string();
        std::int64_t lastDownloaded = 0;
        bool progressSane = true;
        try {
            OutputFile file(path);
            HttpDownload(address, file, [&](std::int64_t downloaded, std::int64_t total) {
                progressSane = progressSane && downloaded >= lastDownloaded && (total < 0 || downloaded <= total);
                lastDownloaded = downloaded;
            }, Quick());
            ADD_FAILURE() << "a broken transfer was taken for the whole archive";
        } catch (const HttpError &e) {
            EXPECT_NE(std::string(e.what()).find(address), std::string::npos) << e.what();
        }
        EXPECT_TRUE(progressSane);
        // What is on disk is exactly the part that arrived, for the caller to clean up.
        const std::string kept = ReadFile(dir / "pack.zip");
        EXPECT_LT(kept.size(), body.size());
        EXPECT_TRUE(body.starts_with(kept));
    }
}

#ifndef _WIN32
// (A full disk is made by a file size limit, which Windows has not.)
TEST(FaultNetwork, DownloadOntoAFullDiskFailsWithAFileError)
{
    HttpServer server;
    server.Serve("/files/pack.zip", HttpResponse::Ok(std::string(1 << 20, 'z')));
    const std::string address = server.Url("/files/pack.zip");
    TempDir dir;
    const std::string path = (dir / "pack.zip").string();

    // The write fails inside the transfer; the failure must come out of it as the file error,
    // not tear the program down on the way.
    const ChildOutcome outcome = RunWithFileSizeLimit(64 * 1024, [&] {
        try {
            OutputFile file(path);
            HttpDownload(address, file, {}, Quick());
            return std::string("ok");
        } catch (const FileError &e) {
            return "FileError " + std::to_string(e.Code()) + ": " + e.what();
        } catch (const HttpError &e) {
            return std::string("HttpError: ") + e.what();
        }
    });
    EXPECT_TRUE(outcome.exited) << "the program ended by a signal";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.report;
    EXPECT_TRUE(outcome.report.starts_with("FileError ") || outcome.report.starts_with("HttpError: ")) << outcome.report;
    EXPECT_LE(fs::file_size(path), 64u * 1024);
}
#endif

// A list whose markers stand out of order (a damaged file, or a page that is no list at all): each
// record must take its own "&&" with it, so what is listed stays in proportion to the text.
TEST(FaultNetwork, AListWithMarkersOutOfOrderScansInLinearMemory)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "x;;!!";
    text += "tail&&end;;!!\n";
    const std::vector<ProductRecord> products = ScanProductList(text);
    const std::vector<LiveryRecord> liveries = ScanLiveryList(text);
    EXPECT_LE(products.size(), 1u);
    EXPECT_LE(liveries.size(), 1u);
    std::size_t listed = 0;
    for (const ProductRecord &r : products)
        listed += r.name.size() + r.listFile.size();
    for (const LiveryRecord &r : liveries)
        listed += r.name.size() + r.archiveAddress.size() + r.previewAddress.size();
    EXPECT_LE(listed, 2 * text.size());
}

} // namespace
} // namespace skinwell::test
