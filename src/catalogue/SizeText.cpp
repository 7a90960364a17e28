#include "catalogue/SizeText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <initializer_list>

namespace skinwell {

std::string SizeText(std::int64_t bytes, char decimalSeparator)
{
    // The download makes this text for every 10240 bytes: it is put together in a small buffer,
    // and to_chars rounds as printf's "%.1e" and "%.2f" do, without printf's cost.
    char text[40];
    char *out = text;
    std::uint64_t magnitude = static_cast<std::uint64_t>(bytes);
    if (bytes < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    const double megabytes = static_cast<double>(magnitude) / 1048576.0;

    // Two significant digits, rounded once: "d.de±x" gives the digits and the power of ten.
    char sci[32] = {};
    std::to_chars(sci, sci + sizeof sci - 1, megabytes, std::chars_format::scientific, 1);
    const char first = sci[0];
    const char second = sci[2];
    const int exponent = std::atoi(sci + 4);

    auto put = [&](std::initializer_list<char> chars) {
        for (char c : chars)
            *out++ = c;
    };
    if (megabytes == 0.0) {
        put({'0', decimalSeparator, '0', '0'});
    } else if (exponent >= 2) {
        *out++ = first;
        if (second != '0')
            put({decimalSeparator, second});
        *out++ = 'E';
        if (exponent < 10)
            *out++ = '0';
        out = std::to_chars(out, text + sizeof text, exponent).ptr;
    } else if (exponent == 1) {
        put({first, second, decimalSeparator, '0', '0'});
    } else if (exponent == 0) {
        put({first, decimalSeparator, second, '0'});
    } else if (exponent == -1) {
        put({'0', decimalSeparator, first, second});
    } else {
        // Below 0.1 two decimals are fewer than two significant digits: round to the decimals.
        char *fixed = out;
        out = std::to_chars(out, text + sizeof text, megabytes, std::chars_format::fixed, 2).ptr;
        fixed[1] = decimalSeparator;
    }
    return std::string(text, out);
}

std::string TransferLabel(std::int64_t downloaded, std::int64_t total, char decimalSeparator)
{
    std::string label = SizeText(downloaded, decimalSeparator);
    label += " MB";
    if (total > 0) {
        label += '/';
        label += SizeText(total, decimalSeparator);
        label += " MB";
    }
    return label;
}

int ProgressPosition(std::int64_t downloaded, std::int64_t total)
{
    if (total <= 0)
        return -1;
    std::int64_t position = downloaded <= 0 ? 0 : downloaded * 100 / total;
    return static_cast<int>(std::min<std::int64_t>(position, 100));
}

} // namespace skinwell
