// The system.reg reader on arbitrary text: it never fails while reading, and looking up any key
// or value (those of the text and made-up ones) either answers or throws RegistryError. Read for
// named keys only, it answers for them as the reader of every key does whenever that one found
// the key (it may find more where damage elsewhere empties the other).
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/RegistryFile.h"

using namespace skinwell;

namespace {

void Lookup(const Registry &registry, std::string_view key, std::string_view value)
{
    (void)registry.KeyExists(key);
    (void)registry.ValueExists(key, value);
    try {
        const std::optional<std::string> text = registry.ReadString(key, value);
        if (text)
            FUZZ_CHECK(text->find('\0') == std::string::npos); // strings end at their first NUL
    } catch (const RegistryError &) {
    }
}

// A value's text, or "!" for a value of another type.
std::optional<std::string> Read(const Registry &registry, std::string_view key, std::string_view value)
{
    try {
        return registry.ReadString(key, value);
    } catch (const RegistryError &) {
        return "!";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string_view text = fuzz::AsText(data, size);
    const Registry registry = Registry::FromText(text);

    // Keys and value names as the text spells them, escapes and all, plus the simulators' own.
    std::vector<std::string> keys = {"software\\microsoft\\microsoft games\\flight simulator\\9.0",
                                     "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0", "", "\\",
                                     "software\\"};
    std::vector<std::string> values = {"exe path", "SetupPath", "", "@"};
    for (std::size_t at = 0; at < text.size() && keys.size() + values.size() < 64;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > 2 && line.front() == '[') {
            const std::size_t close = line.rfind(']');
            std::string key(line.substr(1, close == std::string_view::npos || close == 0 ? std::string_view::npos : close - 1));
            for (std::size_t i = key.find("\\\\"); i != std::string::npos; i = key.find("\\\\", i + 1))
                key.erase(i, 1);
            keys.push_back(key);
        } else if (line.size() > 1 && line.front() == '"') {
            const std::size_t close = line.find('"', 1);
            values.emplace_back(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        }
        at = end + 1;
    }
    keys.emplace_back(text.substr(0, 64));
    values.emplace_back(text.substr(text.size() > 64 ? text.size() - 64 : 0));
    for (const std::string &key : keys)
        for (const std::string &value : values)
            Lookup(registry, key, value);

    std::vector<std::string> named(keys.begin(), keys.begin() + std::min<std::size_t>(keys.size(), 8));
    named.push_back(keys.back());
    for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
        const Registry every = hive == Hive::LocalMachine ? registry : Registry::FromText(text, hive);
        const Registry some = Registry::FromText(text, hive, named);
        for (const std::string &key : named) {
            if (!every.KeyExists(key))
                continue;
            FUZZ_CHECK(some.KeyExists(key));
            for (const std::string &value : values) {
                FUZZ_CHECK(some.ValueExists(key, value) == every.ValueExists(key, value));
                FUZZ_CHECK(Read(some, key, value) == Read(every, key, value));
            }
        }
    }
    return 0;
}
