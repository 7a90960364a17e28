/*
 * Splits a path such as "folder\*" into folder and pattern and matches names against wildcards.
 * Both public listings run through detail::List and differ only in the fail flag it passes on to
 * ListMatching. WildcardMatch settles the special patterns itself and leaves the rest to
 * GlobMatch.
 */
#include "platform/DirList.h"

#include "platform/DirListInternal.h"
#include "platform/WinPath.h"

namespace skinwell {

namespace {

bool SameLetter(char a, char b) { return a == b || NamesEqualNoCase({&a, 1}, {&b, 1}); }

// "*" any run of characters, "?" exactly one, everything else itself without regard to case.
bool GlobMatch(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Only the latest star is retried, taking one more character each time. "a*bc" on
            // "abbc": "c" fails at the second "b", the star takes the first, and "bc" then fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "a*" takes "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // "*.*" also takes names without a dot, which GlobMatch would refuse.
    if (pattern == "*" || pattern == "*.*")
        return true;
    // A final "." asks for names without an extension: "*." lists the names that hold no dot.
    if (!pattern.empty() && pattern.back() == '.') {
        if (name.find('.') != std::string_view::npos)
            return false;
        pattern.remove_suffix(1);
    }
    return GlobMatch(pattern, name);
}

std::vector<DirEntry> ListDirectory(std::string_view pathWithPattern) { return detail::List(pathWithPattern, false); }

std::vector<DirEntry> ListDirectoryOrFail(std::string_view pathWithPattern) { return detail::List(pathWithPattern, true); }

namespace detail {

std::vector<DirEntry> List(std::string_view pathWithPattern, bool fail)
{
    std::size_t cut = pathWithPattern.find_last_of("\\/");
    std::string_view folder;
    std::string_view pattern = pathWithPattern;
    if (cut != std::string_view::npos) {
        folder = pathWithPattern.substr(0, cut + 1); // keeps a leading "\" or "/" of a native root
        pattern = pathWithPattern.substr(cut + 1);
    } else if (pathWithPattern.size() >= 2 && pathWithPattern[1] == ':') {
        folder = pathWithPattern.substr(0, 2); // "C:*"
        pattern = pathWithPattern.substr(2);
    }
    // A path that ends in a separator has no pattern and gives an empty list, even with fail set.
    if (pattern.empty())
        return {};
    return ListMatching(ResolvePath(folder.empty() ? std::string_view(".") : folder), pattern, fail);
}

} // namespace detail

} // namespace skinwell
