#include "aircraftcfg/TextFile.h"

#include "platform/FileOps.h"

#include <cstring>

namespace skinwell {

namespace {

constexpr char kCtrlZ = '\x1a';

// The position of the first c in [from, to), or to.
std::size_t FindIn(std::string_view bytes, char c, std::size_t from, std::size_t to)
{
    if (from >= to)
        return to; // also keeps an empty view's null data away from memchr
    const void *hit = std::memchr(bytes.data() + from, c, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - bytes.data()) : to;
}

} // namespace

std::string DecodeTextBytes(std::string_view bytes)
{
    std::string text;
    // Every LF may become CR LF; lone CRs and skipped bytes only shrink the text.
    text.reserve(bytes.size() + bytes.size() / 16 + 2);

    const std::size_t size = bytes.size();
    std::size_t i = 0;
    std::size_t nextCtrlZ = FindIn(bytes, kCtrlZ, 0, size);
    while (i < size && i != nextCtrlZ) { // Ctrl-Z at the start of a line ends the text
        const std::size_t lf = FindIn(bytes, '\n', i, size);
        // Ctrl-Z inside the line ends it there; the rest of the line through its LF is skipped.
        const std::size_t end = nextCtrlZ < lf ? nextCtrlZ : lf;
        // Every CR inside the line goes: one before the LF belongs to the line end, any other is
        // a lone CR, which is dropped.
        for (std::size_t from = i; from < end;) {
            const std::size_t cr = FindIn(bytes, '\r', from, end);
            text.append(bytes.data() + from, cr - from);
            from = cr + 1;
        }
        text += "\r\n";
        i = lf < size ? lf + 1 : size;
        if (nextCtrlZ < i)
            nextCtrlZ = FindIn(bytes, kCtrlZ, i, size);
    }
    return text;
}

std::string LoadTextFile(std::string_view path) { return DecodeTextBytes(ReadFileBytes(path)); }

void SaveTextFile(std::string_view path, std::string_view text) { WriteFileReplacing(path, text); }

} // namespace skinwell
