// The catalogue's record scans on arbitrary list text from the server: they end, every record
// they give stands for one "&&" of the text, what they list stays in proportion to the text, and
// skipping records stays inside the text.
#include "FuzzCheck.h"
#include "catalogue/Catalogue.h"

using namespace skinwell;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view text = fuzz::AsText(data, size);
    const std::size_t markers = fuzz::CountOccurrences(text, "&&");

    const std::vector<ProductRecord> products = ScanProductList(text);
    FUZZ_CHECK(products.size() <= markers);
    std::size_t listed = 0;
    for (const ProductRecord &r : products)
        listed += r.name.size() + r.listFile.size();
    FUZZ_CHECK(listed <= text.size()); // name and list file lie apart, each record in its own stretch
    const std::vector<LiveryRecord> liveries = ScanLiveryList(text);
    FUZZ_CHECK(liveries.size() <= markers);
    listed = 0;
    for (const LiveryRecord &r : liveries)
        listed += r.name.size() + r.archiveAddress.size() + r.previewAddress.size();
    // With its markers out of order a record's fields may overlap, but never reach past its stretch.
    FUZZ_CHECK(listed <= 3 * text.size());

    // Skipping to any listed record stays inside the text.
    for (int k : {-1, 0, 1, static_cast<int>(products.size()), static_cast<int>(liveries.size())}) {
        const std::string_view product = SkipProductRecords(text, k);
        FUZZ_CHECK(product.empty() || (product.data() >= text.data() && product.data() + product.size() <= text.data() + text.size()));
        const std::string_view livery = SkipLiveryRecords(text, k);
        FUZZ_CHECK(livery.empty() || (livery.data() >= text.data() && livery.data() + livery.size() <= text.data() + text.size()));
    }
    (void)FirstRecordField(text);
    (void)FirstPreviewField(text);
    // A preview's file name is a plain name or none: never a path.
    if (const std::optional<std::string> name = PlainFileName(text)) {
        FUZZ_CHECK(!name->empty() && *name != "." && *name != "..");
        FUZZ_CHECK(name->find_first_of("/\\:") == std::string::npos);
    }
    return 0;
}
