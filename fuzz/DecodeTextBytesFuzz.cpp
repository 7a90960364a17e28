// LoadTextFile's decoder on arbitrary bytes: every line comes back ending in CR LF, no CR or LF
// stands alone, and decoding what it gave changes nothing.
#include "FuzzCheck.h"
#include "aircraftcfg/TextFile.h"

using namespace skinwell;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view bytes = fuzz::AsText(data, size);
    const std::string text = DecodeTextBytes(bytes);

    if (!text.empty()) {
        FUZZ_CHECK(text.size() >= 2);
        FUZZ_CHECK(text.compare(text.size() - 2, 2, "\r\n") == 0);
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
        if (text[i] == '\n')
            FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
        FUZZ_CHECK(text[i] != '\x1a'); // Ctrl-Z always ends a line or the text
    }
    // Decoding never invents bytes: without its line ends the text is at most the input's bytes.
    FUZZ_CHECK(text.size() - 2 * fuzz::CountOccurrences(text, "\r\n") <= bytes.size());

    FUZZ_CHECK(DecodeTextBytes(text) == text);
    return 0;
}
