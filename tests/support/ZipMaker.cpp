#include "support/ZipMaker.h"

#include <zip.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skinwell::test {

namespace {

// The Unix file types and permissions as zip files store them in an entry's attributes, whatever
// the system that writes the archive.
constexpr std::uint32_t UnixLink = 0120000, UnixFolder = 0040000, UnixFile = 0100000;

// Zip numbers are little-endian. The casts to unsigned char keep a byte of 0x80 or more from being
// sign-extended over the higher bits. All four bytes from at must lie within b.
std::uint32_t Get32(const std::string &b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t Get16(const std::string &b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Lowest byte first: 0x02014b50 is written as 50 4b 01 02.
void Put32(std::string &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Rewrites the uncompressed size of the named entry in its central directory record and its
// local header, so the entry claims a size its data does not have.
void PatchStatedSize(std::string &zip, const std::string &name, std::uint32_t stated)
{
    // The end record lies at the end of the zip, so the search runs backwards. It holds the number
    // of entries at offset 10 and the start of the central directory at offset 16.
    std::size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos)
        throw std::runtime_error("ZipMaker: no end of central directory");
    std::size_t entries = Get16(zip, eocd + 10);
    std::size_t at = Get32(zip, eocd + 16);
    for (std::size_t i = 0; i < entries; ++i) {
        if (Get32(zip, at) != 0x02014b50)
            throw std::runtime_error("ZipMaker: bad central directory");
        std::size_t nameLen = Get16(zip, at + 28), extraLen = Get16(zip, at + 30), commentLen = Get16(zip, at + 32);
        // The name follows the 46 fixed bytes of the record. Only the first entry with this name
        // is changed.
        if (zip.compare(at + 46, nameLen, name) == 0) {
            std::size_t local = Get32(zip, at + 42);
            // Both places are changed, so a reader meets the same size whichever header it uses.
            Put32(zip, at + 24, stated);
            Put32(zip, local + 22, stated);
            return;
        }
        // The next record starts after the variable fields: a 5-letter name with no extra field or
        // comment moves at by 51.
        at += 46 + nameLen + extraLen + commentLen;
    }
    throw std::runtime_error("ZipMaker: entry not found: " + name);
}

} // namespace

// The trailing slash is what marks a folder in a zip, so "docs" is queued as "docs/".
ZipMaker &ZipMaker::Folder(std::string name, ZipEntryOptions options)
{
    if (name.empty() || name.back() != '/')
        name += '/';
    entries_.push_back({Entry::Kind::Folder, std::move(name), {}, options});
    return *this;
}

ZipMaker &ZipMaker::File(std::string name, std::string bytes, ZipEntryOptions options)
{
    entries_.push_back({Entry::Kind::File, std::move(name), std::move(bytes), options});
    return *this;
}

// The target is kept as the entry's bytes; the mode set in Write() makes it a link.
ZipMaker &ZipMaker::Symlink(std::string name, std::string target)
{
    entries_.push_back({Entry::Kind::Symlink, std::move(name), std::move(target), {}});
    return *this;
}

// The data is realSize zero bytes, held in memory until the object goes; zeros compress to very
// little. The zip's field has 32 bits, so statedSize must be below 4 GiB to arrive whole.
ZipMaker &ZipMaker::Bomb(std::string name, std::uint64_t statedSize, std::uint64_t realSize)
{
    Entry entry{Entry::Kind::Bomb, std::move(name), std::string(realSize, '\0'), {}};
    entry.statedSize = statedSize;
    entries_.push_back(std::move(entry));
    return *this;
}

void ZipMaker::Write(const std::filesystem::path &zipPath) const
{
    int error = 0;
    // libzip takes the file's name in UTF-8 on Windows, which is what a path gives there as string().
    zip_t *za = zip_open(zipPath.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        throw std::runtime_error("ZipMaker: cannot create " + zipPath.string());
    auto fail = [&](const std::string &what) {
        std::string text = "ZipMaker: " + what + ": " + zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error(text);
    };
    for (const Entry &e : entries_) {
        zip_flags_t nameFlags = e.options.utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437;
        zip_int64_t index = -1;
        if (e.kind == Entry::Kind::Folder) {
            index = zip_dir_add(za, e.name.c_str(), nameFlags);
        } else {
            zip_source_t *source = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
            if (!source)
                fail("source for " + e.name);
            index = zip_file_add(za, e.name.c_str(), source, nameFlags | ZIP_FL_OVERWRITE);
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0)
            fail("adding " + e.name);
        auto idx = static_cast<zip_uint64_t>(index);
        if (e.kind == Entry::Kind::File && e.options.store)
            zip_set_file_compression(za, idx, ZIP_CM_STORE, 0);
        if (e.kind == Entry::Kind::Bomb)
            zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, 9);

        zip_uint8_t opsys = ZIP_OPSYS_UNIX;
        zip_uint32_t attributes = 0;
        if (e.kind == Entry::Kind::Symlink) {
            attributes = (UnixLink | 0777) << 16;
        } else if (e.options.attributes == ZipEntryOptions::Attributes::Dos) {
            opsys = ZIP_OPSYS_DOS;
            attributes = (e.kind == Entry::Kind::Folder ? 0x10u : 0x20u) | (e.options.readOnly ? 0x01u : 0u);
        } else {
            std::uint32_t mode = e.kind == Entry::Kind::Folder ? (UnixFolder | 0755) : (UnixFile | 0644);
            if (e.options.readOnly)
                mode &= ~std::uint32_t{0222};
            attributes = mode << 16;
        }
        if (zip_file_set_external_attributes(za, idx, 0, opsys, attributes) != 0)
            fail("attributes of " + e.name);
    }
    if (zip_close(za) != 0)
        fail("writing " + zipPath.string());

    bool anyBomb = false;
    for (const Entry &e : entries_)
        anyBomb = anyBomb || e.kind == Entry::Kind::Bomb;
    if (!anyBomb)
        return;
    std::string bytes;
    {
        std::ifstream in(zipPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const Entry &e : entries_)
        if (e.kind == Entry::Kind::Bomb)
            PatchStatedSize(bytes, e.name, static_cast<std::uint32_t>(e.statedSize));
    std::ofstream out(zipPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("ZipMaker: cannot rewrite " + zipPath.string());
}

// A zip cut short loses its end record and central directory first, as they lie at the end. A keep
// beyond the size extends the file with zeros.
void TruncateFile(const std::filesystem::path &path, std::uintmax_t keep) { std::filesystem::resize_file(path, keep); }

} // namespace skinwell::test
