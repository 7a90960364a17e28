// The catalogue's list formats: record scans, skipping to a record, the first record's fields and
// the file names taken from addresses.
#include <gtest/gtest.h>

#include "catalogue/Catalogue.h"

namespace skinwell {
namespace {

std::vector<std::string> ProductNames(std::string_view text)
{
    std::vector<std::string> names;
    for (const ProductRecord &r : ScanProductList(text))
        names.push_back(r.name);
    return names;
}

TEST(ProductScan, SeparatorsAndEmptyLists)
{
    struct Case {
        const char *text;
        std::vector<std::string> names;
        std::vector<std::string> listFiles;
    } cases[] = {
        {"A&&a.txt;;\nB&&b.txt;;\n", {"A", "B"}, {"a.txt", "b.txt"}},
        // CR LF: the CR is the one separator character, the LF begins the next name.
        {"A&&a.txt;;\r\nB&&b.txt;;\r\n", {"A", "\nB"}, {"a.txt", "b.txt"}},
        {"A&&a.txt;;xB&&b.txt;;", {"A", "B"}, {"a.txt", "b.txt"}},
        {"", {}, {}},
        {"no records here;;\n", {}, {}},
        // Text after the last record without "&&" is ignored.
        {"A&&a.txt;;\ntrailing words\n", {"A"}, {"a.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto records = ScanProductList(c.text);
        ASSERT_EQ(records.size(), c.names.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].name, c.names[i]);
            EXPECT_EQ(records[i].listFile, c.listFiles[i]);
        }
    }
}

TEST(LiveryScan, FieldsOfEveryRecord)
{
    auto records = ScanLiveryList("Red&&http://h/red.zip;;http://h/p/red.jpg!!\n"
                                  "Blue&&http://h/blue.zip;;!!\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "Red");
    EXPECT_EQ(records[0].archiveAddress, "http://h/red.zip");
    EXPECT_EQ(records[0].previewAddress, "http://h/p/red.jpg");
    EXPECT_EQ(records[1].name, "Blue");
    EXPECT_EQ(records[1].archiveAddress, "http://h/blue.zip");
    EXPECT_EQ(records[1].previewAddress, "");

    auto crlf = ScanLiveryList("Red&&r.zip;;r.jpg!!\r\nBlue&&b.zip;;b.jpg!!\r\n");
    ASSERT_EQ(crlf.size(), 2u);
    EXPECT_EQ(crlf[1].name, "\nBlue");
    EXPECT_EQ(crlf[1].previewAddress, "b.jpg");
}

TEST(RecordScan, MalformedTextEnds)
{
    // Records without their markers give whatever the positions give, and the scan ends.
    EXPECT_EQ(ProductNames("A&&a.txt"), (std::vector<std::string>{"A"}));
    // A record always takes its own "&&" (and its ";;") with it, whatever the order of the markers.
    EXPECT_EQ(ProductNames(";;x&&y&&z"), (std::vector<std::string>{";;x", "y"}));
    EXPECT_EQ(ScanLiveryList("A&&a;;b\nB&&c;;d!!\n").size(), 1u);
    EXPECT_EQ(ScanLiveryList(std::string(1000, '&')).size(), 500u);

    // Markers out of order (a damaged list, a page that is no list): what is listed stays in
    // proportion to the text instead of every early marker repeating the text up to a late one.
    std::string early, late;
    for (int i = 0; i < 3000; ++i) {
        early += "x;;!!";
        late += "a&&!!\n";
    }
    early += "tail&&end;;!!\n";
    late += ";;";
    for (const std::string &text : {early, late}) {
        std::size_t listed = 0;
        for (const ProductRecord &r : ScanProductList(text))
            listed += r.name.size() + r.listFile.size();
        for (const LiveryRecord &r : ScanLiveryList(text))
            listed += r.name.size() + r.archiveAddress.size() + r.previewAddress.size();
        EXPECT_LE(listed, 2 * text.size());
    }
}

TEST(SkipRecords, SelectedRecordAtTheFront)
{
    const std::string products = "A&&a.txt;;\nB&&b.txt;;\nC&&c.txt;;\n";
    EXPECT_EQ(FirstRecordField(SkipProductRecords(products, 2)), "c.txt");
    EXPECT_EQ(FirstRecordField(SkipProductRecords(products, 0)), "a.txt");
    EXPECT_EQ(FirstRecordField(SkipProductRecords(products, -1)), "a.txt");
    EXPECT_EQ(SkipProductRecords(products, 5), "");
    // With CR LF the skipped copy begins with the LF; the fields do not change.
    EXPECT_EQ(SkipProductRecords("A&&a.txt;;\r\nB&&b.txt;;\r\n", 1), "\nB&&b.txt;;\r\n");

    const std::string liveries = "Red&&http://h/red.zip;;http://h/red.jpg!!\nBlue&&http://h/blue.zip;;blue.jpg!!\n";
    std::string_view second = SkipLiveryRecords(liveries, 1);
    EXPECT_EQ(FirstRecordField(second), "http://h/blue.zip");
    EXPECT_EQ(FirstPreviewField(second), "blue.jpg");
    EXPECT_EQ(FirstPreviewField(liveries), "http://h/red.jpg");
}

TEST(FirstRecordField, EmptyWithoutBothMarkersInOrder)
{
    struct Case {
        const char *text;
        const char *field;
    } cases[] = {
        {"Red&&r.zip;;p!!", "r.zip"}, {"", ""}, {"Red&&;;p!!", ""}, {"no markers", ""}, {"Red&&r.zip", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FirstRecordField(c.text), c.field) << c.text;
}

TEST(AddressNames, LastSegmentAndPlainFileName)
{
    struct Case {
        const char *address;
        const char *lastSegment;
        std::optional<std::string> plain;
    } cases[] = {
        {"http://h/skinwell/previews/red.jpg", "red.jpg", "red.jpg"},
        {"red.jpg", "red.jpg", "red.jpg"},
        {"http://h/previews/", "", std::nullopt},
        {"", "", std::nullopt},
        {"http://h/a\\..\\..\\evil.jpg", "a\\..\\..\\evil.jpg", "evil.jpg"},
        {"http://h/..", "..", std::nullopt},
        {"http://h/.", ".", std::nullopt},
        {"http://h/...", "...", std::nullopt},
        {"http://h/pic.jpg?size=2", "pic.jpg?size=2", std::nullopt},
        {"http://h/c:pic.jpg", "c:pic.jpg", std::nullopt},
        {"http://h/a|b.jpg", "a|b.jpg", std::nullopt},
        {"http://h/a\x01.jpg", "a\x01.jpg", std::nullopt},
        {"http://h/caf\xE9.jpg", "caf\xE9.jpg", "caf\xE9.jpg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(LastSegment(c.address), c.lastSegment);
        EXPECT_EQ(PlainFileName(c.address), c.plain);
    }
}

} // namespace
} // namespace skinwell
