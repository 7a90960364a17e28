// Steam's libraryfolders.vdf reader on arbitrary text: it never fails, and gives only paths that
// are there (never an empty one), none of them longer than the text.
#include <string>

#include "FuzzCheck.h"
#include "platform/WinePrefixes.h"

using namespace skinwell;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view text = fuzz::AsText(data, size);
    for (const std::string &path : LibraryFolderPaths(text)) {
        FUZZ_CHECK(!path.empty());
        FUZZ_CHECK(path.size() <= text.size());
    }
    return 0;
}
