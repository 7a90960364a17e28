/*
 * Splits a zip of many entries into runs of consecutive central directory entries, and shows each
 * run to libzip as a smaller archive. The ZipParts constructor finds the end record, checks the
 * layout and walks the central directory, noting where each run starts, its size and its entry
 * count. Open then wraps the file in a PartSource, which answers libzip's read and seek commands
 * from the file and an end record made in memory. Where the layout does not fit, no parts are kept
 * and ExtractArchiveFile opens the archive whole.
 */
#include "catalogue/ZipParts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace skinwell {

namespace {

constexpr std::size_t EndRecordSize = 22;         // the end of central directory record, without its comment
constexpr std::size_t Zip64LocatorSize = 20;      // the zip64 end of central directory locator
constexpr std::size_t Zip64EndRecordSize = 56;    // the zip64 end of central directory record, without extensions
constexpr std::size_t EntryHeaderSize = 46;       // a central directory entry's fixed part
// The largest value of a four-byte field. The constructor makes no parts when the directory's end
// plus an end record passes it, because a part states its offset and size in four bytes.
constexpr std::uint64_t Limit32 = 0xFFFFFFFFu;

// Goes from the last byte to the first, so the bytes 50 4B 05 06 give 0x06054b50.
std::uint64_t Little(const unsigned char *p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Bytes of the value above the given count are dropped, so the caller must pass a value that fits.
void PutLittle(unsigned char *p, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i, value >>= 8)
        p[i] = static_cast<unsigned char>(value & 0xFF);
}

struct SourceFree {
    void operator()(zip_source_t *source) const { Zip().sourceFree(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

// A start and length of 0 take in the whole file. The source comes back unopened, or null on
// failure; the reason is released here and not passed on.
Source FileSource(const std::string &native)
{
    zip_error_t error;
    Zip().errorInit(&error);
    Source source(Zip().sourceFileCreate(native.c_str(), 0, 0, &error));
    Zip().errorFini(&error);
    return source;
}

// Reads exactly `size` bytes at `offset` of an opened source.
bool ReadAt(zip_source_t *source, std::uint64_t offset, void *into, std::uint64_t size)
{
    // A larger offset would turn negative in the signed type that libzip seeks with.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        Zip().sourceSeek(source, static_cast<zip_int64_t>(offset), SEEK_SET) != 0)
        return false;
    return Zip().sourceRead(source, into, size) == static_cast<zip_int64_t>(size);
}

// One part as an archive of its own, for libzip: the file's bytes up to its central directory,
// then the part's slice of the central directory, then an end record that names that slice.
class PartSource {
public:
    // sliceStart counts from the start of the central directory, not of the file. With the
    // directory at 1000 and a slice of 300 bytes, the part is 1000 + 300 + 22 = 1322 bytes long.
    PartSource(Source file, std::uint64_t directoryOffset, std::uint64_t sliceStart, std::uint64_t sliceSize,
               std::uint64_t entries)
        : file_(std::move(file)), directoryOffset_(directoryOffset), sliceStart_(sliceStart), sliceSize_(sliceSize),
          size_(directoryOffset + sliceSize + EndRecordSize)
    {
        Zip().errorInit(&error_);
        std::memset(end_, 0, sizeof end_);
        // The disk numbers and the comment length keep the zeros set above. The entry count goes
        // in twice, for this disk and in total, and must fit two bytes. The directory offset is
        // that of the real file, because the slice takes the place where the whole directory
        // began; the entries' own offsets into the data before it therefore stay right.
        PutLittle(end_, 0x06054b50, 4);
        PutLittle(end_ + 8, entries, 2);
        PutLittle(end_ + 10, entries, 2);
        PutLittle(end_ + 12, sliceSize, 4);
        PutLittle(end_ + 16, directoryOffset, 4);
    }
    ~PartSource() { Zip().errorFini(&error_); }

    static zip_int64_t Callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<PartSource *>(state)->Handle(data, length, command);
    }

private:
    // Failure is -1 with the reason in error_, which libzip then fetches with ZIP_SOURCE_ERROR.
    zip_int64_t Handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            if (Zip().sourceOpen(file_.get()) != 0)
                return Fail(ZIP_ER_OPEN);
            position_ = 0;
            fileAt_ = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return Read(static_cast<unsigned char *>(data), length);
        case ZIP_SOURCE_CLOSE:
            Zip().sourceClose(file_.get());
            return 0;
        case ZIP_SOURCE_STAT: {
            if (length < sizeof(zip_stat_t))
                return Fail(ZIP_ER_INVAL);
            auto *st = static_cast<zip_stat_t *>(data);
            Zip().statInit(st);
            st->size = size_;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return Zip().errorToData(&error_, data, length);
        case ZIP_SOURCE_FREE:
            // The object must come from new, and no member may be touched after this.
            delete this;
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Offsets are worked out against the part's size, not the file's, so a seek from the
            // end finds the made-up end record. The call fills error_ itself, hence the plain -1
            // below. Only position_ moves; the file is sought when it is next read.
            const zip_int64_t to = Zip().sourceSeekComputeOffset(position_, size_, data, length, &error_);
            if (to < 0)
                return -1;
            position_ = static_cast<std::uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(position_);
        case ZIP_SOURCE_SUPPORTS:
            // The list must end with -1. A command handled above but left out here would not be
            // announced to libzip.
            return Zip().sourceMakeCommandBitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            return Fail(ZIP_ER_OPNOTSUPP);
        }
    }

    // One call serves one region and may return less than asked; the next goes on from there. With
    // the directory at 1000 and a slice of 300 bytes, a read of 400 at 900 returns the 100 bytes
    // before the directory, the next starts on the slice, and from 1300 the end record follows.
    zip_int64_t Read(unsigned char *into, zip_uint64_t length)
    {
        if (position_ >= size_)
            return 0;
        std::uint64_t n = std::min<std::uint64_t>(length, size_ - position_);
        const std::uint64_t sliceEnd = directoryOffset_ + sliceSize_;
        if (position_ < directoryOffset_) {
            n = std::min(n, directoryOffset_ - position_);
            if (!ReadFile(position_, into, n))
                return Fail(ZIP_ER_READ);
        } else if (position_ < sliceEnd) {
            n = std::min(n, sliceEnd - position_);
            // Moves the place in the part to the slice's place in the file: with the directory at
            // 1000 and the slice starting 500 into it, position 1010 is read at 1510.
            if (!ReadFile(directoryOffset_ + sliceStart_ + (position_ - directoryOffset_), into, n))
                return Fail(ZIP_ER_READ);
        } else {
            std::memcpy(into, end_ + (position_ - sliceEnd), n);
        }
        position_ += n;
        return static_cast<zip_int64_t>(n);
    }

    // Reads from the file at an offset; a read that goes on where the last one ended needs no
    // seek (libzip reads the central directory entry by entry, a few bytes at a time).
    bool ReadFile(std::uint64_t offset, unsigned char *into, std::uint64_t size)
    {
        if (offset != fileAt_) {
            if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
                Zip().sourceSeek(file_.get(), static_cast<zip_int64_t>(offset), SEEK_SET) != 0) {
                fileAt_ = UINT64_MAX;
                return false;
            }
        }
        const bool read = Zip().sourceRead(file_.get(), into, size) == static_cast<zip_int64_t>(size);
        // After a failed or short read the file's place is uncertain, so the next read is made to
        // seek.
        fileAt_ = read ? offset + size : UINT64_MAX;
        return read;
    }

    zip_int64_t Fail(int code)
    {
        Zip().errorSet(&error_, code, 0);
        return -1;
    }

    Source file_;
    std::uint64_t directoryOffset_, sliceStart_, sliceSize_, size_;
    std::uint64_t position_ = 0;
    std::uint64_t fileAt_ = UINT64_MAX; // where the file source stands; UINT64_MAX: not known
    unsigned char end_[EndRecordSize];
    zip_error_t error_;
};

} // namespace

// Any early return leaves parts_ empty.
ZipParts::ZipParts(const std::string &native) : native_(native)
{
    Source file = FileSource(native);
    if (!file || Zip().sourceOpen(file.get()) != 0)
        return;
    zip_stat_t st;
    Zip().statInit(&st);
    if (Zip().sourceStat(file.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size < EndRecordSize) {
        Zip().sourceClose(file.get());
        return;
    }
    fileSize_ = st.size;
    std::vector<Part> parts;
    // The checks sit in a lambda so that each of their returns still reaches the close after it.
    [&] {
        // The end record, which ends the file (after its comment).
        const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize_, 0xFFFF + EndRecordSize);
        std::vector<unsigned char> tail(tailSize);
        if (!ReadAt(file.get(), fileSize_ - tailSize, tail.data(), tailSize))
            return;
        // Searches backwards from the last place a record fits. The comment length must reach
        // exactly to the file's end, so a chance signature is passed over: with a 10-byte comment
        // the match comes ten steps down, where at + 22 + 10 equals tailSize.
        std::uint64_t at = tailSize - EndRecordSize;
        for (;; --at) {
            const unsigned char *p = tail.data() + at;
            if (Little(p, 4) == 0x06054b50 && at + EndRecordSize + Little(p + 20, 2) == tailSize)
                break;
            // Tested before the decrement, as `at` is unsigned and would wrap below 0.
            if (at == 0)
                return;
        }
        const unsigned char *end = tail.data() + at;
        const std::uint64_t endOffset = fileSize_ - tailSize + at;
        std::uint64_t entries = Little(end + 10, 2), directorySize = Little(end + 12, 4);
        directoryOffset_ = Little(end + 16, 4);
        std::uint64_t directoryEnd = endOffset;
        if (Little(end + 4, 2) != 0 || Little(end + 6, 2) != 0 || Little(end + 8, 2) != entries)
            return; // a split archive
        // A zip64 locator stands directly before the end record. The size test keeps the
        // subtractions below from wrapping.
        if (endOffset >= Zip64LocatorSize + Zip64EndRecordSize) {
            unsigned char locator[Zip64LocatorSize];
            if (!ReadAt(file.get(), endOffset - Zip64LocatorSize, locator, sizeof locator))
                return;
            if (Little(locator, 4) == 0x07064b50) {
                const std::uint64_t recordOffset = Little(locator + 8, 8);
                unsigned char record[Zip64EndRecordSize];
                // Asks for a single disk and a record that ends where the locator begins. The
                // record's size field leaves out its first 12 bytes: a plain 56-byte record states
                // 44, and 12 + 44 = 56.
                if (Little(locator + 4, 4) != 0 || Little(locator + 16, 4) != 1 ||
                    recordOffset > endOffset - Zip64LocatorSize - Zip64EndRecordSize ||
                    !ReadAt(file.get(), recordOffset, record, sizeof record) || Little(record, 4) != 0x06064b50 ||
                    recordOffset + 12 + Little(record + 4, 8) != endOffset - Zip64LocatorSize ||
                    Little(record + 16, 4) != 0 || Little(record + 20, 4) != 0 ||
                    Little(record + 24, 8) != Little(record + 32, 8))
                    return;
                entries = Little(record + 32, 8);
                directorySize = Little(record + 40, 8);
                directoryOffset_ = Little(record + 48, 8);
                // The directory now has to end at the zip64 record instead of the end record.
                directoryEnd = recordOffset;
            }
        }
        // Parts only for a plain layout that their own end records can name without zip64.
        if (entries <= PartEntries || directoryOffset_ > directoryEnd || directoryEnd - directoryOffset_ != directorySize ||
            directoryEnd + EndRecordSize > Limit32)
            return;
        // The entries' lengths, read through the central directory a block at a time.
        std::vector<unsigned char> block(64 * 1024);
        std::uint64_t blockStart = 0, blockSize = 0, position = 0, counted = 0;
        Part part;
        while (position < directorySize) {
            // Only the fixed 46 bytes must lie in the block, since the rest of an entry is just
            // stepped over. A header at 65500 would end at 65546, past the first 65536 bytes, so a
            // new block is read from 65500.
            if (position < blockStart || position + EntryHeaderSize > blockStart + blockSize) {
                blockStart = position;
                blockSize = std::min<std::uint64_t>(block.size(), directorySize - position);
                if (blockSize < EntryHeaderSize || !ReadAt(file.get(), directoryOffset_ + blockStart, block.data(), blockSize))
                    return;
            }
            const unsigned char *header = block.data() + (position - blockStart);
            if (Little(header, 4) != 0x02014b50)
                return;
            // The fixed part plus name, extra field and comment: a 10-byte name and a 24-byte
            // extra field make 46 + 10 + 24 = 80.
            const std::uint64_t length =
                EntryHeaderSize + Little(header + 28, 2) + Little(header + 30, 2) + Little(header + 32, 2);
            if (length > directorySize - position)
                return;
            // A full part is closed only when another entry follows, so the last one, added after
            // the loop, is never empty.
            if (part.entries == PartEntries) {
                parts.push_back(part);
                part = Part{position, 0, 0};
            }
            part.size += length;
            ++part.entries;
            position += length;
            ++counted;
        }
        if (counted != entries)
            return;
        parts.push_back(part);
        // Handed over only once the whole directory has been walked and its count agrees, so a
        // half-built list is never seen.
        parts_ = std::move(parts);
    }();
    Zip().sourceClose(file.get());
}

ZipParts::~ZipParts() = default;

// Each call makes its own file source, so archives opened from different parts share no file
// position. The caller owns the result and must discard it; null means the part could not be
// opened.
zip_t *ZipParts::Open(std::size_t i) const
{
    Source file = FileSource(native_);
    if (!file || i >= parts_.size())
        return nullptr;
    const Part &part = parts_[i];
    auto *state = new PartSource(std::move(file), directoryOffset_, part.start, part.size, part.entries);
    zip_error_t error;
    Zip().errorInit(&error);
    zip_source_t *source = Zip().sourceFunctionCreate(&PartSource::Callback, state, &error);
    if (!source) {
        // No source was made to take over the state, so it is deleted here.
        delete state;
        Zip().errorFini(&error);
        return nullptr;
    }
    // On success the archive owns the source; on failure it is still ours to free.
    zip_t *za = Zip().openFromSource(source, ZIP_RDONLY, &error);
    Zip().errorFini(&error);
    if (!za)
        Zip().sourceFree(source); // which frees the state too
    return za;
}

} // namespace skinwell
