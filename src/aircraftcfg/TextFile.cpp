#include "aircraftcfg/TextFile.h"

#include "platform/FileError.h"
#include "platform/FileOps.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skinwell {

namespace {

constexpr char kCtrlZ = '\x1a';

// The position of the first byte in [from, to) that is at most Ctrl-Z (the only bytes the line
// rules care about are CR, LF and Ctrl-Z; the other control characters are rare), or to. Eight
// bytes are tested at a time: a line of an aircraft.cfg is a few dozen bytes, too short for a
// search call per line and per kind of byte to pay.
std::size_t FindControl(const char *bytes, std::size_t from, std::size_t to)
{
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    constexpr std::uint64_t below = ones * (kCtrlZ + 1);
    for (; from + 8 <= to; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + from, 8);
        // Not zero exactly when some byte is below Ctrl-Z + 1; its lowest bit marks the first one.
        if (const std::uint64_t found = (word - below) & ~word & highs) {
            if constexpr (std::endian::native == std::endian::little)
                return from + static_cast<std::size_t>(std::countr_zero(found) / 8);
            break;
        }
    }
    while (from < to && static_cast<unsigned char>(bytes[from]) > static_cast<unsigned char>(kCtrlZ))
        ++from;
    return from;
}

// How many leading bytes decoding leaves as they are: whole lines that end in CR LF and hold no
// other CR, no LF and no Ctrl-Z. A file the program wrote itself is all of it.
std::size_t CleanPrefix(std::string_view bytes)
{
    const char *data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t lineStart = 0;
    for (std::size_t at = 0;;) {
        at = FindControl(data, at, size);
        if (at == size)
            return lineStart;
        if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') {
            at += 2;
            lineStart = at;
        } else if (data[at] == '\r' || data[at] == '\n' || data[at] == kCtrlZ) {
            return lineStart;
        } else {
            ++at; // another control character, such as a tab
        }
    }
}

// The line rules on bytes that begin at a line start, appended to text.
void DecodeLines(std::string_view bytes, std::string &text)
{
    const char *data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t lineStart = 0; // where the current line began, in bytes
    std::size_t run = 0;       // the first byte of the current line not yet appended
    for (std::size_t at = 0;;) {
        at = FindControl(data, at, size);
        if (at == size)
            break;
        const char c = data[at];
        if (c == '\n') {
            text.append(data + run, at - run);
            text += "\r\n";
            lineStart = run = ++at;
        } else if (c == '\r') {
            // One before the LF belongs to the line end; any other is a lone CR, which is dropped.
            text.append(data + run, at - run);
            run = ++at;
        } else if (c == kCtrlZ) {
            if (at == lineStart)
                return; // at the start of a line it ends the text
            // Inside a line it ends the line; the rest of the line through its LF is skipped.
            text.append(data + run, at - run);
            text += "\r\n";
            const void *lf = std::memchr(data + at, '\n', size - at);
            lineStart = run = at = lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - data) + 1 : size;
        } else {
            ++at; // another control character passes unchanged
        }
    }
    if (lineStart < size) { // a last line without a line end still gets one
        text.append(data + run, size - run);
        text += "\r\n";
    }
}

// Whether decoding leaves all of the bytes as they are (CleanPrefix would give their size): every
// LF follows a CR, every CR precedes an LF, there is no Ctrl-Z, and the last byte is an LF. This
// is the case of every file the program wrote itself, so it is tested first and fast: sixteen
// bytes at a time, not a line at a time.
bool IsClean(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    if (size == 0)
        return true;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    if (data[size - 1] != '\n' || data[0] == '\n' || data[0] == kCtrlZ)
        return false;
    // From here on: byte i is an LF exactly when byte i-1 is a CR, and no byte is Ctrl-Z.
    std::size_t at = 1;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), ctrlZ = _mm_set1_epi8(kCtrlZ);
    while (at + 16 <= size) {
        // Up to 4 KiB at a time, then a look whether something was wrong.
        __m128i bad = _mm_setzero_si128();
        for (const std::size_t stop = std::min(size - 15, at + 4096); at < stop; at += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at - 1));
            bad = _mm_or_si128(bad, _mm_xor_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(before, cr)));
            bad = _mm_or_si128(bad, _mm_cmpeq_epi8(here, ctrlZ));
        }
        if (_mm_movemask_epi8(bad) != 0)
            return false;
    }
#endif
    for (; at < size; ++at)
        if ((data[at] == '\n') != (data[at - 1] == '\r') || data[at] == kCtrlZ)
            return false;
    return true;
}

// The text of bytes whose first `clean` bytes (CleanPrefix) stay as they are.
std::string Decode(std::string_view bytes, std::size_t clean)
{
    std::string text;
    // Every LF may become CR LF; lone CRs and skipped bytes only shrink the text.
    text.reserve(clean == bytes.size() ? clean : bytes.size() + (bytes.size() - clean) / 16 + 2);
    text.append(bytes.substr(0, clean));
    DecodeLines(bytes.substr(clean), text);
    return text;
}

} // namespace

std::string DecodeTextBytes(std::string_view bytes)
{
    return IsClean(bytes) ? std::string(bytes) : Decode(bytes, CleanPrefix(bytes));
}

std::string LoadTextFile(std::string_view path, std::int64_t limit)
{
    std::string bytes = ReadFileBytes(path, limit);
    // A file in the program's own form is its own text: no second buffer of its size.
    if (IsClean(bytes))
        return bytes;
    return Decode(bytes, CleanPrefix(bytes));
}

void SaveTextFile(std::string_view path, std::string_view text) { WriteFileReplacing(path, text); }

TextFileEdit::TextFileEdit(std::string path, const std::function<void()> &whileLocked)
    : path_(std::move(path)), lock_(path_)
{
    if (whileLocked)
        whileLocked();
    bytes_ = ReadFileBytes(path_);
    TextFromBytes();
}

void TextFileEdit::Save(std::string_view text) { Save(std::string(text)); }

void TextFileEdit::Save(std::string &&text)
{
    // Safe while the lock is held: no other save of this file is under way.
    RemoveSaveLeftovers(path_);
    SaveTextFile(path_, text);
    saved_ = true;
    text_ = std::move(text);
    textIsBytes_ = false;
}

void TextFileEdit::Stage(std::string_view text) { Stage(std::string(text)); }

void TextFileEdit::Stage(std::string &&text)
{
    if (staged_.empty()) {
        // Safe while the lock is held: no other save of this file is under way.
        RemoveSaveLeftovers(path_);
    } else {
        // The text staged before is replaced; left beside the file, it would be a leftover.
        if (!RemoveCreated(staged_))
            throw FileError(LastFileError());
        staged_.clear();
    }
    staged_ = WriteFileBeside(path_, text);
    text_ = std::move(text);
    textIsBytes_ = false;
}

void TextFileEdit::Publish()
{
    if (staged_.empty())
        return;
    const std::filesystem::path written = std::move(staged_);
    staged_.clear();
    ReplaceWithWritten(written, path_);
    saved_ = true;
}

std::string TextFileEdit::TakeText()
{
    if (saved_ || !staged_.empty())
        throw std::logic_error("TakeText after a save of " + path_);
    if (!textIsBytes_)
        return std::exchange(text_, std::string());
    textIsBytes_ = false;
    bytesGiven_ = true;
    return std::exchange(bytes_, std::string());
}

void TextFileEdit::Restore()
{
    if (!staged_.empty()) {
        if (!RemoveCreated(staged_))
            throw FileError(LastFileError());
        staged_.clear();
        TextFromBytes();
    }
    if (!saved_)
        return;
    if (bytesGiven_)
        throw std::logic_error("no earlier bytes to restore " + path_ + " with");
    WriteFileReplacing(path_, bytes_);
    saved_ = false;
    TextFromBytes();
}

void TextFileEdit::TextFromBytes()
{
    textIsBytes_ = IsClean(bytes_);
    text_ = textIsBytes_ ? std::string() : Decode(bytes_, CleanPrefix(bytes_));
}

} // namespace skinwell
