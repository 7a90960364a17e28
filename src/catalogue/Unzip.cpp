#include "catalogue/Unzip.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalogue/ZipLibrary.h"
#include "catalogue/ZipParts.h"
#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/FileInfo.h"
#include "platform/FileOps.h"
#include "platform/FolderIndex.h"
#include "platform/WinPath.h"

namespace skinwell {

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

struct ZipCloser {
    void operator()(zip_t *za) const { Zip().discard(za); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *zf) const { Zip().fclose(zf); }
};

// What the stored attributes say about an entry.
struct EntryKind {
    bool folder = false;
    bool link = false;
    bool readOnly = false;
};

EntryKind KindOf(zip_t *za, zip_uint64_t index, const std::string &name)
{
    EntryKind kind;
    kind.folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (Zip().fileGetExternalAttributes(za, index, 0, &opsys, &attributes) != 0)
        return kind;
    // A Unix entry's upper half is its mode, in the octal bits every Unix zip tool writes: the
    // kind of file (link 0120000, folder 0040000) and the owner's write bit 0200.
    constexpr std::uint32_t kindBits = 0170000, linkKind = 0120000, folderKind = 0040000, ownerWrite = 0200;
    const std::uint32_t mode = attributes >> 16;
    if (opsys == ZIP_OPSYS_UNIX && mode != 0) {
        kind.link = (mode & kindBits) == linkKind;
        kind.folder = kind.folder || (mode & kindBits) == folderKind;
        kind.readOnly = (mode & ownerWrite) == 0;
    } else {
        // The DOS attribute byte: read-only 0x01, folder 0x10, reparse point (a link) 0x400.
        kind.readOnly = (attributes & 0x01) != 0;
        kind.folder = kind.folder || (attributes & 0x10) != 0;
        kind.link = (attributes & 0x400) != 0;
    }
    return kind;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        const unsigned char second = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F))
            return false;
        i += length;
    }
    return true;
}

// The entry's name as a program string. Names are bytes: Windows-1252 as the Windows tools
// write them, unless the entry carries the UTF-8 flag. libzip's strict reading converts an
// unflagged name from CP437, so a difference from the raw bytes means the flag is not set.
// Info-ZIP on Linux and macOS's archiver store UTF-8 without the flag; a Windows-1252 name with
// letters beyond ASCII is almost never well-formed UTF-8, so such a name is read as UTF-8.
std::string ProgramName(zip_t *za, zip_uint64_t index)
{
    const char *raw = Zip().getName(za, index, ZIP_FL_ENC_RAW);
    if (!raw)
        return {};
    std::string rawName(raw);
    const char *strict = Zip().getName(za, index, ZIP_FL_ENC_STRICT);
    if (strict && rawName != strict && !IsUtf8(rawName))
        return rawName;
    return Utf8ToCp1252(rawName);
}

// The entry's path split into its components, or nothing when it is not a safe relative path:
// absolute, naming a drive (or any ":"), or with a component of dots and blanks alone (".", "..",
// and what Windows trims to them).
std::optional<std::vector<std::string>> SafeComponents(const std::string &name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty()) {
            if (part.find_first_not_of(". ") == std::string::npos)
                return std::nullopt;
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    if (parts.empty())
        return std::nullopt;
    return parts;
}

class Extractor {
public:
    Extractor(zip_t *za, std::string_view extractDir) : za_(za), base_(extractDir)
    {
        if (base_.empty() || (base_.back() != '\\' && base_.back() != '/'))
            base_ += '\\';
        nativeBase_ = (ResolvePath(extractDir) / "").lexically_normal().string();
        // Leave a twentieth of the space free at the start: stated sizes are believed only as far
        // as the disk can take them.
        if (const std::optional<std::uint64_t> available = FreeSpaceAt(nativeBase_))
            budget_ = *available - *available / 20;
    }

    // The archive (or part of it) whose entries come next.
    void Use(zip_t *za) { za_ = za; }

    // False when the extraction is to end here: the entry could not be written.
    bool Entry(zip_uint64_t index, UnzipResult &result)
    {
        std::string name = ProgramName(za_, index);
        EntryKind kind = KindOf(za_, index, name);
        auto parts = SafeComponents(name);
        if (kind.link || !parts) {
            ++result.skipped;
            return true;
        }
        int error = 0;
        const bool written = kind.folder ? MakeFolders(*parts, parts->size(), error)
                                         : MakeFolders(*parts, parts->size() - 1, error) &&
                                               WriteFile(index, *parts, kind.readOnly, error);
        if (written) {
            result.extracted += kind.folder ? 0 : 1;
            return true;
        }
        if (error != 0) {
            result.error = error;
            return false;
        }
        ++result.skipped;
        return true;
    }

private:
    // The program path of the first count components.
    std::string ProgramPath(const std::vector<std::string> &parts, std::size_t count) const
    {
        std::string program = base_;
        for (std::size_t i = 0; i < count; ++i) {
            if (i)
                program += '\\';
            program += parts[i];
        }
        return program;
    }

    // Whether a program path stays inside the extract folder once resolved.
    bool Inside(const std::string &program) const
    {
        const std::string native = ResolvePath(program).lexically_normal().string();
        return native.compare(0, nativeBase_.size(), nativeBase_) == 0 && native.size() > nativeBase_.size();
    }

    // Creates the folders of the first count components. An existing link on the way is never
    // followed, so a folder entry cannot lead out through one. Each folder is made or checked
    // once per archive, however many entries it holds. False when one is not made: `error` then
    // holds why, or stays 0 when the entry is skipped on purpose (a name outside the folder, or
    // taken by a file or a link).
    bool MakeFolders(const std::vector<std::string> &parts, std::size_t count, int &error)
    {
        if (count == 0 || folders_.count(ProgramPath(parts, count)))
            return true;
        for (std::size_t level = 1; level <= count; ++level) {
            std::string program = ProgramPath(parts, level);
            if (folders_.count(program))
                continue;
            if (!Inside(program))
                return false;
            const FileResult made = EnsureDirectoryLevel(program);
            if (!made) {
                if (made.error != ErrorFileExists)
                    error = made.error;
                return false;
            }
            folders_.insert(std::move(program));
        }
        return true;
    }

    // Writes one file entry; false when it is not written, with `error` as for MakeFolders. An
    // existing file (or a link of that name) is left as it is, and an entry whose data cannot be
    // read as stated is damaged and skipped.
    bool WriteFile(zip_uint64_t index, const std::vector<std::string> &parts, bool readOnly, int &error)
    {
        zip_stat_t st;
        Zip().statInit(&st);
        if (Zip().statIndex(za_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return false;
        if (st.size > budget_) {
            error = ErrorDiskFull; // it would not fit
            return false;
        }
        const std::string program = ProgramPath(parts, parts.size());
        if (!Inside(program))
            return false;
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(Zip().fopenIndex(za_, index, 0));
        if (!entry)
            return false;
        NewFile out(program);
        if (!out.IsOpen()) {
            if (out.Error() != ErrorFileExists)
                error = out.Error();
            return false;
        }
        const StreamResult streamed = Stream(entry.get(), out, st.size);
        if (streamed == StreamResult::Damaged)
            return false; // a file not kept is removed again
        if (streamed == StreamResult::WriteFailed || (readOnly && !out.MakeReadOnly()) || !out.Keep()) {
            error = out.Error();
            return false;
        }
        budget_ -= st.size;
        return true;
    }

    enum class StreamResult { Written, Damaged, WriteFailed };

    // Copies exactly the stated size; more data than that (a bomb) or less is damage.
    StreamResult Stream(zip_file_t *entry, NewFile &out, std::uint64_t stated)
    {
        std::uint64_t written = 0;
        for (;;) {
            std::uint64_t want = std::min<std::uint64_t>(BufferSize, stated - written + 1);
            zip_int64_t got = Zip().fread(entry, buffer_.data(), want);
            if (got < 0)
                return StreamResult::Damaged;
            if (got == 0)
                return written == stated ? StreamResult::Written : StreamResult::Damaged;
            if (static_cast<std::uint64_t>(got) > stated - written)
                return StreamResult::Damaged;
            if (!out.Write(buffer_.data(), static_cast<std::size_t>(got)))
                return StreamResult::WriteFailed;
            written += static_cast<std::uint64_t>(got);
        }
    }

    zip_t *za_;
    std::string base_;
    std::string nativeBase_;
    std::uint64_t budget_ = UINT64_MAX;
    std::unordered_set<std::string> folders_; // program paths of the folders made or found so far
    std::vector<char> buffer_ = std::vector<char>(BufferSize);
};

} // namespace

UnzipResult ExtractArchive(std::string_view archivePath, std::string_view extractDir)
{
    return ExtractArchiveFile(ResolvePath(archivePath), extractDir);
}

UnzipResult ExtractArchiveFile(const std::filesystem::path &nativeArchive, std::string_view extractDir)
{
    UnzipResult result;
    if (!Zip().error.empty()) {
        result.error = 126; // ERROR_MOD_NOT_FOUND: libzip could not be loaded
        return result;
    }
    try {
        FolderIndex folders; // one listing per folder for the whole archive
        int error = 0;
        // libzip takes the name as bytes: on Windows in UTF-8.
        const std::string native = NativeBytes(nativeArchive);
        // An archive of many entries a part at a time, so that libzip holds one part's records
        // at once. Every part opens before anything is written, as the whole archive opens or
        // not; where one does not, the archive is opened whole and fares as libzip has it.
        const ZipParts parts(native);
        bool inParts = parts.Count() > 0;
        for (std::size_t i = 0; inParts && i < parts.Count(); ++i)
            inParts = std::unique_ptr<zip_t, ZipCloser>(parts.Open(i)) != nullptr;
        if (inParts) {
            result.readable = true;
            Extractor extractor(nullptr, extractDir);
            for (std::size_t part = 0; part < parts.Count(); ++part) {
                std::unique_ptr<zip_t, ZipCloser> za(parts.Open(part));
                if (!za) {
                    result.error = 30; // ERROR_READ_FAULT: the archive changed under the unpack
                    break;
                }
                extractor.Use(za.get());
                bool goOn = true;
                const zip_int64_t count = Zip().getNumEntries(za.get(), 0);
                for (zip_int64_t i = 0; i < count && goOn; ++i)
                    goOn = extractor.Entry(static_cast<zip_uint64_t>(i), result);
                if (!goOn)
                    break;
            }
            return result;
        }
        std::unique_ptr<zip_t, ZipCloser> za(Zip().open(native.c_str(), ZIP_RDONLY, &error));
        if (!za)
            return result;
        result.readable = true;
        Extractor extractor(za.get(), extractDir);
        zip_int64_t count = Zip().getNumEntries(za.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (!extractor.Entry(static_cast<zip_uint64_t>(i), result))
                break;
        }
    } catch (const FileError &e) {
        result.error = e.Code(); // what was written stays, the rest is not extracted
    } catch (const std::bad_alloc &) {
        result.error = 8; // ERROR_NOT_ENOUGH_MEMORY
    } catch (const std::exception &) {
        result.error = 31; // ERROR_GEN_FAILURE
    }
    return result;
}

} // namespace skinwell
