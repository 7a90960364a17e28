#pragma once
// Shared by the download and unpack benchmarks: the bytes of their archives' texture files.
#include <cstddef>
#include <cstdint>
#include <string>

namespace skinwell::bench {

// Where the generator of the texture bytes starts.
inline constexpr std::uint64_t TextureSeed = 88172645463325252u;

// Texture-like bytes: random values from a small alphabet deflate to a little over half. The
// generator's state x runs on from one file to the next.
inline std::string TextureBytes(std::size_t size, std::uint64_t &x)
{
    std::string data(size, '\0');
    for (char &c : data) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x & 0x0F);
    }
    return data;
}

} // namespace skinwell::bench
