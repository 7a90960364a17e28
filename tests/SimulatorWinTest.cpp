// The simulator choice on Windows' own registry: the simulators' real keys are made for each case
// (HKEY_LOCAL_MACHINE in the 32-bit view, HKEY_CURRENT_USER) and taken away after it. The program
// itself never writes the registry; the test does, in the Wine prefix it runs in. On a system
// where a simulator's key is there already the test leaves it alone and is skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "install/Simulator.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace skinwell {
namespace {

using test::TempDir;

const wchar_t *const Fs9KeyW = L"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0";
const wchar_t *const FsxKeyW = L"Software\\Microsoft\\Microsoft Games\\Flight Simulator\\10.0";
const wchar_t *const SteamKeyW = L"Software\\Microsoft\\Microsoft Games\\Flight Simulator - Steam Edition\\10.0";

// A key of the test's own: made level by level, and the levels it made deleted again at the end.
class TestKey {
public:
    TestKey(HKEY root, const std::wstring &path, REGSAM view) : root_(root), view_(view)
    {
        std::wstring sofar;
        std::size_t at = 0;
        for (;;) {
            const std::size_t cut = path.find(L'\\', at);
            sofar = path.substr(0, cut);
            HKEY key = nullptr;
            DWORD disposition = 0;
            const LSTATUS status = RegCreateKeyExW(root_, sofar.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                   KEY_ALL_ACCESS | view_, nullptr, &key, &disposition);
            if (status != ERROR_SUCCESS)
                ADD_FAILURE() << "cannot make the key " << std::filesystem::path(sofar).string() << ": " << status;
            if (key && disposition == REG_CREATED_NEW_KEY)
                made_.push_back(sofar);
            if (cut == std::wstring::npos) {
                key_ = key;
                break;
            }
            if (key)
                RegCloseKey(key);
            at = cut + 1;
        }
    }
    ~TestKey()
    {
        if (key_)
            RegCloseKey(key_);
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            RegDeleteKeyExW(root_, it->c_str(), view_, 0);
    }
    TestKey(const TestKey &) = delete;
    TestKey &operator=(const TestKey &) = delete;

    void SetString(const wchar_t *name, const std::wstring &data, DWORD type = REG_SZ)
    {
        // With its closing NUL, as programs store strings.
        Set(name, type, data.c_str(), (data.size() + 1) * sizeof(wchar_t));
    }
    void Set(const wchar_t *name, DWORD type, const void *data, std::size_t bytes)
    {
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE *>(data), static_cast<DWORD>(bytes)),
                  ERROR_SUCCESS);
    }

private:
    HKEY root_;
    REGSAM view_;
    HKEY key_ = nullptr;
    std::vector<std::wstring> made_;
};

bool KeyThere(HKEY root, const wchar_t *path, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

class SimulatorWinTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
            for (const wchar_t *key : {Fs9KeyW, FsxKeyW})
                if (KeyThere(HKEY_LOCAL_MACHINE, key, view))
                    GTEST_SKIP() << "a simulator's key is on this system; the test does not touch it";
        for (const wchar_t *key : {SteamKeyW, FsxKeyW})
            if (KeyThere(HKEY_CURRENT_USER, key, 0))
                GTEST_SKIP() << "a simulator's key is on this system; the test does not touch it";
    }

    static std::optional<std::string> PathOf(Simulator simulator)
    {
        std::optional<InstallPathFound> found = LookupInstallPath(SimulatorRegistry({}), simulator);
        if (!found)
            return std::nullopt;
        EXPECT_EQ(found->prefix, std::filesystem::path());
        return found->installPath;
    }
};

TEST_F(SimulatorWinTest, NoKeyNothingFound)
{
    EXPECT_EQ(DetectSimulator(SimulatorRegistry({})), std::nullopt);
    EXPECT_EQ(PathOf(Simulator::FS9), std::nullopt);
    EXPECT_EQ(PathOf(Simulator::FSX), std::nullopt);
}

TEST_F(SimulatorWinTest, Fs9FoundBeforeFsx)
{
    TestKey fs9(HKEY_LOCAL_MACHINE, Fs9KeyW, KEY_WOW64_32KEY);
    fs9.SetString(L"exe path", L"C:\\FS9");
    TestKey fsx(HKEY_LOCAL_MACHINE, FsxKeyW, KEY_WOW64_32KEY);
    fsx.SetString(L"SetupPath", L"D:\\FSX\\");

    std::optional<DetectedSimulator> found = DetectSimulator(SimulatorRegistry({}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->simulator, Simulator::FS9);
    EXPECT_EQ(found->installPath, "C:\\FS9");
    EXPECT_EQ(PathOf(Simulator::FS9), "C:\\FS9");
    EXPECT_EQ(PathOf(Simulator::FSX), "D:\\FSX\\");
}

// An FS9 key without its value stops the detection: FSX is found only when picked.
TEST_F(SimulatorWinTest, Fs9KeyWithoutValueAndFsx)
{
    TestKey fs9(HKEY_LOCAL_MACHINE, Fs9KeyW, KEY_WOW64_32KEY);
    fs9.SetString(L"Version", L"9.1");
    TestKey fsx(HKEY_LOCAL_MACHINE, FsxKeyW, KEY_WOW64_32KEY);
    fsx.SetString(L"SetupPath", L"C:\\Program Files (x86)\\Microsoft Games\\Microsoft Flight Simulator X");

    EXPECT_EQ(DetectSimulator(SimulatorRegistry({})), std::nullopt);
    EXPECT_EQ(PathOf(Simulator::FS9), std::nullopt);
    EXPECT_EQ(PathOf(Simulator::FSX), "C:\\Program Files (x86)\\Microsoft Games\\Microsoft Flight Simulator X");
}

TEST_F(SimulatorWinTest, ValueOfAnotherTypeFails)
{
    TestKey fs9(HKEY_LOCAL_MACHINE, Fs9KeyW, KEY_WOW64_32KEY);
    const DWORD number = 2;
    fs9.Set(L"exe path", REG_DWORD, &number, sizeof number);
    TestKey fsx(HKEY_LOCAL_MACHINE, FsxKeyW, KEY_WOW64_32KEY);
    fsx.Set(L"SetupPath", REG_BINARY, "C:\\FSX", 6);

    for (Simulator simulator : {Simulator::FS9, Simulator::FSX}) {
        try {
            LookupInstallPath(SimulatorRegistry({}), simulator);
            ADD_FAILURE() << "no failure for simulator " << static_cast<int>(simulator);
        } catch (const RegistryError &e) {
            EXPECT_STREQ(e.what(), simulator == Simulator::FS9 ? "Invalid data type for 'exe path'"
                                                               : "Invalid data type for 'SetupPath'");
        }
    }
    EXPECT_THROW(DetectSimulator(SimulatorRegistry({})), RegistryError);
}

// Strings as stored: an expandable string is not expanded, a string ends at its first NUL, and
// a value without data is the empty string.
TEST_F(SimulatorWinTest, StringsAsStored)
{
    TestKey fs9(HKEY_LOCAL_MACHINE, Fs9KeyW, KEY_WOW64_32KEY);
    fs9.SetString(L"exe path", L"%ProgramFiles%\\FS9", REG_EXPAND_SZ);
    EXPECT_EQ(PathOf(Simulator::FS9), "%ProgramFiles%\\FS9");

    const wchar_t cut[] = L"C:\\FS9\0C:\\Other";
    fs9.Set(L"exe path", REG_SZ, cut, sizeof cut);
    EXPECT_EQ(PathOf(Simulator::FS9), "C:\\FS9");

    // Stored without a closing NUL, as a program may write it.
    const std::wstring open = L"C:\\Flight Simulator 9";
    fs9.Set(L"exe path", REG_SZ, open.data(), open.size() * sizeof(wchar_t));
    EXPECT_EQ(PathOf(Simulator::FS9), "C:\\Flight Simulator 9");

    fs9.Set(L"exe path", REG_SZ, nullptr, 0);
    EXPECT_EQ(PathOf(Simulator::FS9), "");
    std::optional<DetectedSimulator> found = DetectSimulator(SimulatorRegistry({}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->simulator, Simulator::FS9);
    EXPECT_EQ(found->installPath, "");

    // A letter of the ANSI code page comes through as that code page's byte.
    fs9.SetString(L"exe path", L"C:\\Jeux\\Simulateur de vol \u00e9");
    if (GetACP() == 1252) {
        EXPECT_EQ(PathOf(Simulator::FS9), "C:\\Jeux\\Simulateur de vol \xe9");
    }
}

// The keys are read in the view 32-bit programs see: a key in the 64-bit view alone is absent.
TEST_F(SimulatorWinTest, OnlyThe32BitViewIsRead)
{
    TestKey fs9(HKEY_LOCAL_MACHINE, Fs9KeyW, KEY_WOW64_64KEY);
    fs9.SetString(L"exe path", L"C:\\FS9");
    EXPECT_FALSE(SimulatorRegistry({}).KeyExists(Hive::LocalMachine, Fs9Key));
    EXPECT_EQ(DetectSimulator(SimulatorRegistry({})), std::nullopt);
}

// FSX Steam Edition records its folder for the current user alone; it counts where that folder
// is there. FSX's own key under HKEY_LOCAL_MACHINE comes first.
TEST_F(SimulatorWinTest, SteamEditionForTheCurrentUser)
{
    TempDir dir;
    const std::filesystem::path folder = dir.MakeDir("FSX Steam");
    TestKey steam(HKEY_CURRENT_USER, SteamKeyW, 0);
    steam.SetString(L"AppPath", (dir.Path() / "gone").wstring());
    EXPECT_EQ(PathOf(Simulator::FSX), std::nullopt);

    steam.SetString(L"AppPath", folder.wstring());
    EXPECT_EQ(PathOf(Simulator::FSX), folder.string());
    std::optional<DetectedSimulator> found = DetectSimulator(SimulatorRegistry({}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->simulator, Simulator::FSX);
    EXPECT_EQ(found->installPath, folder.string());

    TestKey fsx(HKEY_LOCAL_MACHINE, FsxKeyW, KEY_WOW64_32KEY);
    fsx.SetString(L"SetupPath", L"C:\\FSX");
    EXPECT_EQ(PathOf(Simulator::FSX), "C:\\FSX");
}

TEST(SimulatorWin, NoPrefixesAreSearched)
{
    EXPECT_TRUE(DefaultRegistryPrefixes().empty());
    EXPECT_EQ(SimulatorRegistry({"C:\\somewhere"}).Prefixes(), std::vector<std::filesystem::path>{{}});
}

} // namespace
} // namespace skinwell
