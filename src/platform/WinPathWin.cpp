#include "platform/WinPath.h"

#include "platform/WinPathInternal.h"

#include <algorithm>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace skinwell {

namespace detail {

namespace {

std::wstring ToWide(UINT codePage, std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    return wide;
}

std::string FromWide(UINT codePage, std::wstring_view text)
{
    if (text.empty())
        return {};
    // Best fit would give "l" for "ł": another name, of another file. UTF-8 (an ANSI code page
    // since Windows 10) has a form for everything and takes neither the flag nor a default.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char *fallback = utf8 ? nullptr : "?";
    const int size = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, fallback, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), n, fallback, nullptr);
    return bytes;
}

} // namespace

std::wstring AnsiToWide(std::string_view text) { return ToWide(CP_ACP, text); }
std::string WideToAnsi(std::wstring_view text) { return FromWide(::GetACP(), text); }
std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(std::wstring_view text) { return FromWide(CP_UTF8, text); }

std::wstring LongPath(const fs::path &native)
{
    const std::wstring &path = native.native();
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return path;
    const wchar_t *given = path.empty() ? L"." : path.c_str();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(given, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path; // the call that uses it reports what is wrong with it
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    // A device name ("nul", "com1") is the device; no prefix makes it a file.
    if (full.starts_with(L"\\\\.\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace detail

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

} // namespace

fs::path ResolvePath(std::string_view winPath)
{
    const std::wstring text = detail::AnsiToWide(winPath);
    // The system's own prefixed forms are taken as they stand.
    if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\"))
        return fs::path(text);

    // The root: "X:\", "X:" (drive-relative), "\\server\share", "\" (the current drive) or none.
    std::wstring root;
    std::size_t pos = 0;
    std::size_t fixed = 0; // components of the root that ".." does not take off (a share's two)
    if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == L':') {
        root = text.substr(0, 2);
        pos = 2;
        if (pos < text.size() && IsSeparator(text[pos]))
            root += L'\\';
    } else if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
        root = L"\\\\";
        fixed = 2;
    } else if (!text.empty() && IsSeparator(text[0])) {
        root = L"\\";
    }
    const bool relative = root.empty() || (root.size() == 2 && root[1] == L':');

    // The components as Win32 takes them: "." is nothing, ".." takes the last level off (above a
    // relative start it stays), trailing dots and blanks are dropped.
    std::vector<std::wstring> parts;
    std::size_t dotDots = 0;
    while (pos < text.size()) {
        while (pos < text.size() && IsSeparator(text[pos]))
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        std::wstring component = text.substr(pos, end - pos);
        pos = end;
        if (component.empty() || component == L".")
            continue;
        if (component == L"..") {
            if (parts.size() > std::max(dotDots, fixed))
                parts.pop_back();
            else if (relative && parts.size() == dotDots) {
                parts.push_back(component);
                ++dotDots;
            }
            continue;
        }
        while (!component.empty() && (component.back() == L'.' || component.back() == L' '))
            component.pop_back();
        if (!component.empty())
            parts.push_back(std::move(component));
    }
    std::wstring native = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            native += L'\\';
        native += parts[i];
    }
    return fs::path(native.empty() ? std::wstring(L".") : native);
}

std::string NativeToProgram(const fs::path &native)
{
    std::wstring_view path = native.native();
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return "\\\\" + detail::WideToAnsi(path.substr(8));
    if (path.starts_with(L"\\\\?\\"))
        path.remove_prefix(4);
    return detail::WideToAnsi(path);
}

std::string NativeBytes(const fs::path &native) { return detail::WideToUtf8(native.native()); }

fs::path NativeFromBytes(std::string_view bytes) { return fs::path(detail::Utf8ToWide(bytes)); }

} // namespace skinwell
