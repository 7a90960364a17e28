#include "platform/Registry.h"

#include <windows.h>

#include <algorithm>

namespace skinwell {

namespace {

// Program strings are in the system's ANSI code page; the registry's own strings are UTF-16.
std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), size, out.data(), length);
    return out;
}

// A character the code page lacks becomes its best fit or "?", as the ANSI functions give it.
std::string Narrow(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

// An open key, closed when it goes.
class Key {
public:
    // Read access is all a lookup needs: asking for more would fail for a program that is not
    // elevated, and the key would count as absent. HKEY_LOCAL_MACHINE in the 32-bit view, where
    // the simulators (32-bit programs) wrote their keys; HKEY_CURRENT_USER's Software is the same
    // in both views.
    Key(Hive hive, std::string_view path)
    {
        const HKEY root = hive == Hive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        const REGSAM access = KEY_READ | (hive == Hive::LocalMachine ? KEY_WOW64_32KEY : 0);
        if (RegOpenKeyExW(root, Wide(path).c_str(), 0, access, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~Key()
    {
        if (key_)
            RegCloseKey(key_);
    }
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    bool IsOpen() const { return key_ != nullptr; }

    // The value's type and size in bytes; false when the value is absent or cannot be asked for.
    bool Query(const std::wstring &name, DWORD &type, DWORD &size) const
    {
        type = REG_NONE;
        size = 0;
        return key_ && RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    }

    // nullopt when the value is absent; a value that is no string throws RegistryError.
    std::optional<std::string> ReadString(std::string_view valueName) const
    {
        const std::wstring name = Wide(valueName);
        DWORD type = REG_NONE, size = 0;
        if (!Query(name, type, size))
            return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw RegistryError("Invalid data type for '" + std::string(valueName) + "'");
        // The value may grow between the two questions: ask again with the larger size.
        std::wstring data;
        for (int attempt = 0; attempt < 8; ++attempt) {
            data.assign(size / sizeof(wchar_t) + 1, L'\0');
            DWORD got = static_cast<DWORD>(data.size() * sizeof(wchar_t));
            const LSTATUS status = RegQueryValueExW(key_, name.c_str(), nullptr, &type,
                                                    reinterpret_cast<BYTE *>(data.data()), &got);
            if (status == ERROR_MORE_DATA) {
                size = got;
                continue;
            }
            if (status == ERROR_FILE_NOT_FOUND)
                return std::nullopt; // deleted meanwhile
            if (status != ERROR_SUCCESS)
                return std::nullopt; // cannot be read: as absent
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                throw RegistryError("Invalid data type for '" + std::string(valueName) + "'");
            data.resize(got / sizeof(wchar_t));
            // As stored, up to the first NUL (a string need not end with one); no expansion.
            const std::size_t end = data.find(L'\0');
            if (end != std::wstring::npos)
                data.resize(end);
            return Narrow(data);
        }
        return std::nullopt;
    }

private:
    HKEY key_ = nullptr;
};

} // namespace

std::vector<std::filesystem::path> DefaultRegistryPrefixes() { return {}; }

struct RegistryView::Data {
    std::vector<std::filesystem::path> prefixes{std::filesystem::path()};
};

RegistryView::RegistryView(std::vector<std::filesystem::path>, Keys) : data_(std::make_unique<Data>()) {}

RegistryView::~RegistryView() = default;
RegistryView::RegistryView(RegistryView &&) noexcept = default;
RegistryView &RegistryView::operator=(RegistryView &&) noexcept = default;

const std::vector<std::filesystem::path> &RegistryView::Prefixes() const { return data_->prefixes; }

bool RegistryView::KeyExists(Hive hive, std::string_view key) const { return Key(hive, key).IsOpen(); }

std::optional<RegistryString> RegistryView::ReadString(Hive hive, std::string_view key,
                                                       std::string_view valueName) const
{
    std::optional<std::string> text = Key(hive, key).ReadString(valueName);
    if (!text)
        return std::nullopt;
    return RegistryString{std::move(*text), 0};
}

bool RegistryView::ValueExistsIn(Hive hive, std::size_t, std::string_view key, std::string_view valueName) const
{
    DWORD type = REG_NONE, size = 0;
    return Key(hive, key).Query(Wide(valueName), type, size);
}

std::optional<std::string> RegistryView::ReadStringIn(Hive hive, std::size_t, std::string_view key,
                                                      std::string_view valueName) const
{
    return Key(hive, key).ReadString(valueName);
}

bool RegistryView::FolderExistsIn(std::size_t, const std::string &path) const
{
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void UseDrivesOf(const std::filesystem::path &) {}

} // namespace skinwell
