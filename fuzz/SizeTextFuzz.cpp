// The download's size text for any byte count: "d.dd" below 100 MB, else "dE.." or "d.dE..",
// and the figure is the count in megabytes to two significant digits.
//
// Input: decimal digits (a byte count as text), or else eight raw bytes.
#include <cmath>
#include <cstring>
#include <limits>

#include "FuzzCheck.h"
#include "catalogue/SizeText.h"

using namespace skinwell;

namespace {

bool Digits(std::string_view text, std::size_t from, std::size_t to)
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// ^\d+\.\d\d$
bool FixedForm(std::string_view text, char separator)
{
    const std::size_t sep = text.find(separator);
    return sep != std::string_view::npos && Digits(text, 0, sep) && text.size() == sep + 3 && Digits(text, sep + 1, text.size());
}

// ^\d(\.\d)?E\d\d+$
bool ScientificForm(std::string_view text, char separator)
{
    const std::size_t e = text.find('E');
    if (e == std::string_view::npos || text.size() < e + 3 || !Digits(text, e + 1, text.size()))
        return false;
    if (e == 1)
        return Digits(text, 0, 1) && text[0] != '0';
    return e == 3 && Digits(text, 0, 1) && text[0] != '0' && text[1] == separator && Digits(text, 2, 3) && text[2] != '0';
}

double Parse(std::string text, char separator)
{
    for (char &c : text)
        if (c == separator)
            c = '.';
    return std::strtod(text.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view input = fuzz::AsText(data, size);
    std::int64_t bytes = 0;
    if (!input.empty() && input.size() <= 19 && Digits(input, 0, input.size())) {
        constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
        for (char c : input)
            bytes = bytes > (Max - (c - '0')) / 10 ? Max : bytes * 10 + (c - '0');
    } else {
        std::uint64_t raw = 0;
        std::memcpy(&raw, data, std::min<std::size_t>(size, sizeof raw));
        bytes = static_cast<std::int64_t>(raw & static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    }

    const double megabytes = static_cast<double>(bytes) / 1048576.0;
    for (char separator : {'.', ','}) {
        const std::string text = SizeText(bytes, separator);
        if (megabytes < 99.0)
            FUZZ_CHECK(FixedForm(text, separator));
        else if (megabytes >= 100.0)
            FUZZ_CHECK(ScientificForm(text, separator));
        else
            FUZZ_CHECK(FixedForm(text, separator) || ScientificForm(text, separator));
        // Two significant digits, at most two decimals: off by at most half a unit of the last
        // digit kept, twice over for values below 1 (rounded to two digits, then to two decimals).
        const double shown = Parse(text, separator);
        FUZZ_CHECK(std::fabs(shown - megabytes) <= std::max(0.0076, megabytes * 0.051));
    }
    return 0;
}
