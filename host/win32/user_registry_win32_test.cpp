#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "host/addin_module.h"

namespace {

namespace fs = std::filesystem;

void setText(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value,
                              static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::optional<std::wstring> text(const wchar_t* key, const wchar_t* name) {
    wchar_t buf[256];
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buf);
}

std::wstring fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string b = bytes.str();
    std::wstring out(b.size() / 2, L'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<wchar_t>(static_cast<unsigned char>(b[2 * i]) | (static_cast<unsigned char>(b[2 * i + 1]) << 8));
    return out;
}

constexpr const wchar_t* kOurs = L"Software\\TallyvaneHostTest\\Ours";
constexpr const wchar_t* kOther = L"Software\\TallyvaneHostTestOther";

struct UserFolder : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("tv-user-" + std::to_string(GetCurrentProcessId()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TallyvaneHostTest");
        RegDeleteTreeW(HKEY_CURRENT_USER, kOther);
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TallyvaneHostTest");
        RegDeleteTreeW(HKEY_CURRENT_USER, kOther);
        fs::remove_all(dir);
    }
    void bring(const std::string& reg) {
        std::ofstream(dir / "registry.reg", std::ios::binary) << reg;
    }
};

}  // namespace

// The file's keys are the run's: imported for it, written back with what the run made of them,
// and the user's own registry gets its values back. Another program's keys are neither
// exported nor put back.
TEST_F(UserFolder, TheRunsKeysGoBackToTheFileAndTheRegistryGetsItsOwnBack) {
    setText(kOurs, L"v", L"before");
    setText(kOther, L"x", L"theirs");
    bring("Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_CURRENT_USER\\Software\\TallyvaneHostTest\\Ours]\r\n\"v\"=\"file\"\r\n\r\n");
    host::openUserRegistry(dir);
    EXPECT_EQ(text(kOurs, L"v"), L"file");

    setText(kOurs, L"v2", L"run");
    setText(kOther, L"x", L"changed while the run went on");
    host::closeUserRegistry();

    const std::wstring kept = fileText(dir / "registry.reg");
    EXPECT_NE(kept.find(L"\"v\"=\"file\""), std::wstring::npos) << kept.c_str();
    EXPECT_NE(kept.find(L"\"v2\"=\"run\""), std::wstring::npos) << kept.c_str();
    EXPECT_EQ(kept.find(L"TallyvaneHostTestOther"), std::wstring::npos) << kept.c_str();

    EXPECT_EQ(text(kOurs, L"v"), L"before");
    EXPECT_EQ(text(kOurs, L"v2"), std::nullopt);
    EXPECT_EQ(text(kOther, L"x"), L"changed while the run went on") << "not the run's to put back";
}

// A key the file brings that the registry did not have is gone again after the run.
TEST_F(UserFolder, AKeyOnlyTheFileHadIsGoneAfterTheRun) {
    bring("Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_CURRENT_USER\\Software\\TallyvaneHostTest\\Ours]\r\n\"v\"=\"file\"\r\n\r\n");
    host::openUserRegistry(dir);
    host::closeUserRegistry();
    HKEY h = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kOurs, 0, KEY_READ, &h), ERROR_SUCCESS);
    if (h) RegCloseKey(h);
    EXPECT_NE(fileText(dir / "registry.reg").find(L"\"v\"=\"file\""), std::wstring::npos);
}
