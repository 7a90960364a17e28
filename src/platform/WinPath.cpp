/*
 * Compares and keys Windows-1252 names without regard to case, and makes relative program paths
 * whole. MakeFoldTable gives each byte an upper-case code point, by which CompareNamesNoCase
 * orders names. KeyTable is derived from the same table, so NameKey and NamesEqualNoCase agree.
 * Both tables are built on first use and stay unchanged.
 */
#include "platform/WinPath.h"

#include "platform/Cp1252.h"

#include <array>

namespace fs = std::filesystem;

namespace skinwell {

namespace {

// Each Windows-1252 byte as the upper-case code point NTFS compares names by.
std::array<char32_t, 256> MakeFoldTable()
{
    const std::string all = [] {
        std::string s;
        for (int i = 0; i < 256; ++i)
            s += static_cast<char>(i);
        return s;
    }();
    std::array<char32_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Decode the byte's code point from its UTF-8 form.
        std::string utf8 = Cp1252ToUtf8(all.substr(static_cast<std::size_t>(i), 1));
        char32_t cp = 0;
        if (utf8.size() == 1)
            cp = static_cast<unsigned char>(utf8[0]);
        else if (utf8.size() == 2)
            cp = ((utf8[0] & 0x1F) << 6) | (utf8[1] & 0x3F);
        else
            cp = ((utf8[0] & 0x0F) << 12) | ((utf8[1] & 0x3F) << 6) | (utf8[2] & 0x3F);
        // The division sign (0xF7) lies among the lower-case letters but has no case: taking 0x20
        // off would make it equal to the multiplication sign (0xD7).
        if (cp >= 'a' && cp <= 'z')
            cp -= 0x20;
        else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
            cp -= 0x20;
        else if (cp == 0xFF)
            cp = 0x178; // ÿ -> Ÿ
        else if (cp == 0x161 || cp == 0x17E)
            cp -= 1; // š -> Š, ž -> Ž
        else if (cp == 0x153)
            cp = 0x152; // œ -> Œ
        else if (cp == 0xB5)
            cp = 0x39C; // µ folds to capital mu in the NTFS table
        table[static_cast<std::size_t>(i)] = cp;
    }
    return table;
}

const std::array<char32_t, 256> &FoldTable()
{
    static const std::array<char32_t, 256> table = MakeFoldTable();
    return table;
}

// Each byte as the lowest byte that folds to the same code point.
const std::array<char, 256> &KeyTable()
{
    static const std::array<char, 256> table = [] {
        const auto &fold = FoldTable();
        std::array<char, 256> keys{};
        for (std::size_t i = 0; i < 256; ++i) {
            // The search stops at i at the latest. For "a" (0x61) it stops at 0x41, "A"; for 0xFF
            // it stops at 0x9F, as both fold to 0x178.
            std::size_t lowest = 0;
            while (fold[lowest] != fold[i])
                ++lowest;
            keys[i] = static_cast<char>(lowest);
        }
        return keys;
    }();
    return table;
}

} // namespace

std::string CurrentDirectory()
{
    std::error_code ec;
    fs::path dir = fs::current_path(ec);
    return ec ? std::string() : NativeToProgram(dir);
}

std::string FullProgramPath(std::string_view path)
{
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // "C:name" counts as whole too, though Windows takes it relative to that drive's folder.
    if (drive || path.starts_with('\\') || path.starts_with('/'))
        return std::string(path);
    // When the working folder can't be read this is empty, and the path comes back unchanged.
    std::string full = CurrentDirectory();
    if (!full.empty() && full.back() != '\\' && full.back() != '/')
        full += '\\';
    full += path;
    return full;
}

int CompareNamesNoCase(std::string_view a, std::string_view b)
{
    const auto &fold = FoldTable();
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Without the cast, a byte above 0x7F would be a negative index where char is signed.
        char32_t ca = fold[static_cast<unsigned char>(a[i])];
        char32_t cb = fold[static_cast<unsigned char>(b[i])];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // One name begins the other: the shorter sorts first.
    return a.size() < b.size() ? -1 : 1;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareNamesNoCase(a, b) == 0;
}

// Keys serve equality only: their byte order can differ from CompareNamesNoCase, which orders by
// code point.
std::string NameKey(std::string_view name)
{
    const auto &keys = KeyTable();
    std::string key(name);
    for (char &c : key)
        c = keys[static_cast<unsigned char>(c)];
    return key;
}

} // namespace skinwell
