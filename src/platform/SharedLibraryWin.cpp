#include "platform/SharedLibrary.h"

#include <winsock2.h>
#include <windows.h>

#include <cwchar>
#include <filesystem>

namespace skinwell {

namespace {

// The system's text for an error code, without its closing line break.
std::string SystemText(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", length);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    const int size = static_cast<int>(message.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, message.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, message.data(), size, out.data(), bytes, nullptr, nullptr);
    return out.empty() ? "error " + std::to_string(code) : out;
}

// The folder of the running program: its DLLs lie beside it.
std::filesystem::path ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

void *LoadSharedLibrary(const char *fileName, std::string &error)
{
    // The program's own folder first (the libraries it needs are looked for beside it too),
    // then the system's search order (the program's folder, the system's folders, PATH).
    const std::filesystem::path beside = ProgramFolder() / fileName;
    HMODULE library = LoadLibraryExW(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        library = LoadLibraryW(std::filesystem::path(fileName).c_str());
    if (!library)
        error = std::string("cannot load ") + fileName + ": " + SystemText(GetLastError());
    return reinterpret_cast<void *>(library);
}

void *SharedLibraryFunction(void *library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

ConnectError ConnectErrorOf(long systemError)
{
    switch (systemError) {
    case WSAECONNREFUSED:
        return ConnectError::Refused;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
        return ConnectError::Unreachable;
    default:
        return ConnectError::Other;
    }
}

} // namespace skinwell
