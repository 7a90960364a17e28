#include "catalogue/Catalogue.h"

#include <algorithm>
#include <cstddef>

namespace skinwell {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Positions below follow the program's string rules: 1-based, 0 where the marker is absent.
// The scans walk an offset through the text instead of cutting records off the front of a copy,
// and each marker's next position is remembered while it still lies ahead, so a whole list is
// scanned in one pass whatever its shape.
class MarkerFinder {
public:
    MarkerFinder(std::string_view text, std::string_view marker) : text_(text), marker_(marker) {}

    // The position (1-based, relative to offset) of the first marker at or after offset; 0 if none.
    std::size_t FirstFrom(std::size_t offset)
    {
        if (next_ != npos && (!searched_ || next_ < offset)) {
            next_ = text_.find(marker_, offset);
            searched_ = true;
        }
        return next_ == npos ? 0 : next_ - offset + 1;
    }

private:
    std::string_view text_;
    std::string_view marker_;
    std::size_t next_ = 0;
    bool searched_ = false;
};

// Copy(s, index, count) of the program's strings: count characters from the 1-based index,
// clipped to the text; nothing when count is not positive.
std::string_view CopyChars(std::string_view s, std::ptrdiff_t index, std::ptrdiff_t count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || static_cast<std::size_t>(index) > s.size())
        return {};
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

std::ptrdiff_t Pos(std::size_t p) { return static_cast<std::ptrdiff_t>(p); }

// Skips k records, each through its closing marker (1-based position c) and one more character:
// Delete(copy, 1, c + 2).
std::string_view SkipRecords(std::string_view text, int k, std::string_view closing)
{
    MarkerFinder finder(text, closing);
    std::size_t offset = 0;
    for (int i = 0; i < k && offset < text.size(); ++i) {
        std::size_t c = finder.FirstFrom(offset);
        offset = std::min(text.size(), offset + c + 2);
    }
    return text.substr(offset);
}

// The record scan: while the rest of the text (the copy) holds "&&", hands the copy and the
// positions of its first "&&", ";;" and closing marker to onRecord, then removes the record
// through its closing marker and one more character: Delete(copy, 1, c + 2). Where the markers
// stand out of order the removal reaches at least through the record's "&&" and ";;", so no
// text is listed twice and a damaged list cannot make the lists grow past its own size.
template <typename OnRecord>
void ScanRecords(std::string_view text, std::string_view closing, OnRecord onRecord)
{
    MarkerFinder amps(text, "&&"), semis(text, ";;"), closers(text, closing);
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t p = amps.FirstFrom(offset);
        if (p == 0)
            break;
        std::size_t q = semis.FirstFrom(offset);
        std::size_t c = closers.FirstFrom(offset);
        onRecord(text.substr(offset), p, q, c);
        offset = std::min(text.size(), offset + std::max({c + 2, q == 0 ? 0 : q + 1, p + 1}));
    }
}

} // namespace

std::vector<ProductRecord> ScanProductList(std::string_view text)
{
    std::vector<ProductRecord> records;
    ScanRecords(text, ";;", [&](std::string_view copy, std::size_t p, std::size_t q, std::size_t) {
        records.push_back({std::string(copy.substr(0, p - 1)),
                           std::string(CopyChars(copy, Pos(p) + 2, Pos(q) - Pos(p) - 2))});
    });
    return records;
}

std::vector<LiveryRecord> ScanLiveryList(std::string_view text)
{
    std::vector<LiveryRecord> records;
    ScanRecords(text, "!!", [&](std::string_view copy, std::size_t p, std::size_t q, std::size_t e) {
        records.push_back({std::string(copy.substr(0, p - 1)),
                           std::string(CopyChars(copy, Pos(p) + 2, Pos(q) - Pos(p) - 2)),
                           std::string(CopyChars(copy, Pos(q) + 2, Pos(e) - Pos(q) - 2))});
    });
    return records;
}

std::string_view SkipProductRecords(std::string_view text, int k) { return SkipRecords(text, k, ";;"); }

std::string_view SkipLiveryRecords(std::string_view text, int k) { return SkipRecords(text, k, "!!"); }

std::string FirstRecordField(std::string_view text)
{
    MarkerFinder amps(text, "&&"), semis(text, ";;");
    std::ptrdiff_t p = Pos(amps.FirstFrom(0));
    std::ptrdiff_t q = Pos(semis.FirstFrom(0));
    return std::string(CopyChars(text, p + 2, q - p - 2));
}

std::string FirstPreviewField(std::string_view text)
{
    MarkerFinder semis(text, ";;"), bangs(text, "!!");
    std::ptrdiff_t q = Pos(semis.FirstFrom(0));
    std::ptrdiff_t e = Pos(bangs.FirstFrom(0));
    return std::string(CopyChars(text, q + 2, e - q - 2));
}

std::string LastSegment(std::string_view address)
{
    std::size_t slash = address.rfind('/');
    return std::string(slash == npos ? address : address.substr(slash + 1));
}

std::optional<std::string> PlainFileName(std::string_view address)
{
    std::size_t cut = address.find_last_of("/\\");
    std::string_view name = cut == npos ? address : address.substr(cut + 1);
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || std::string_view("<>:\"/\\|?*").find(ch) != npos)
            return std::nullopt;
    }
    // Windows drops trailing dots and blanks from a name, so a name made only of them ("", ".",
    // "..", "...", " ") names the folder itself or its parent, never a file in it.
    if (name.find_first_not_of(". ") == npos)
        return std::nullopt;
    return std::string(name);
}

} // namespace skinwell
