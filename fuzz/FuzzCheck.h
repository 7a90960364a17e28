#pragma once
// Shared by the fuzz targets: a failed property prints what broke and aborts, so libFuzzer keeps
// the input as a crash artifact.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace skinwell::fuzz {

[[noreturn]] inline void Fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

// Non-overlapping occurrences of needle, searched from the start.
inline std::size_t CountOccurrences(std::string_view text, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

inline std::string_view AsText(const unsigned char *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace skinwell::fuzz

#define FUZZ_CHECK(cond)                                                                                       \
    do {                                                                                                       \
        if (!(cond))                                                                                           \
            ::skinwell::fuzz::Fail(#cond, __FILE__, __LINE__);                                                 \
    } while (0)
