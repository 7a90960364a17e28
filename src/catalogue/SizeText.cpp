#include "catalogue/SizeText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace skinwell {

std::string SizeText(std::int64_t bytes, char decimalSeparator)
{
    std::string sign;
    std::uint64_t magnitude = static_cast<std::uint64_t>(bytes);
    if (bytes < 0) {
        sign = "-";
        magnitude = 0 - magnitude;
    }
    double megabytes = static_cast<double>(magnitude) / 1048576.0;

    // Two significant digits, rounded once: "d.de±x" gives the digits and the power of ten.
    char sci[32];
    std::snprintf(sci, sizeof sci, "%.1e", megabytes);
    int first = sci[0] - '0';
    int second = sci[2] - '0';
    int exponent = std::atoi(sci + 4);

    std::string text;
    if (megabytes == 0.0) {
        text = std::string("0") + decimalSeparator + "00";
    } else if (exponent >= 2) {
        text += static_cast<char>('0' + first);
        if (second != 0) {
            text += decimalSeparator;
            text += static_cast<char>('0' + second);
        }
        char power[16];
        std::snprintf(power, sizeof power, "E%02d", exponent);
        text += power;
    } else if (exponent == 1) {
        text = std::to_string(first * 10 + second) + decimalSeparator + "00";
    } else if (exponent == 0) {
        text = std::to_string(first) + decimalSeparator + static_cast<char>('0' + second) + "0";
    } else if (exponent == -1) {
        text = std::string("0") + decimalSeparator + static_cast<char>('0' + first) + static_cast<char>('0' + second);
    } else {
        // Below 0.1 two decimals are fewer than two significant digits: round to the decimals.
        char fixed[32];
        std::snprintf(fixed, sizeof fixed, "%.2f", megabytes);
        text = fixed;
        text[1] = decimalSeparator;
    }
    return sign + text;
}

std::string TransferLabel(std::int64_t downloaded, std::int64_t total, char decimalSeparator)
{
    std::string label = SizeText(downloaded, decimalSeparator) + " MB";
    if (total > 0)
        label += "/" + SizeText(total, decimalSeparator) + " MB";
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
