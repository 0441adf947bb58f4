#pragma once
// Small helpers shared by the tests of this folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace wintest {

// The environment as the C library keeps it.
inline void setEnv(const char* name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
    ::SetEnvironmentVariableA(name, value.c_str());  // what the system's own calls read
#else
    ::setenv(name, value.c_str(), 1);
#endif
}
inline void unsetEnv(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
    ::SetEnvironmentVariableA(name, nullptr);
#else
    ::unsetenv(name);
#endif
}

// The running test program's file.
inline std::filesystem::path testProgram() {
#ifdef _WIN32
    std::wstring name(32768, L'\0');
    name.resize(::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    return std::filesystem::path(name);
#else
    return std::filesystem::canonical("/proc/self/exe");
#endif
}

// Makes a symbolic link; false where the system cannot: Wine has none, and Windows makes
// them only with the privilege (administrators, developer mode).
inline bool makeSymlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

// The program runs under Wine, which differs from Windows in places the tests name.
inline bool underWine() {
#ifdef _WIN32
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        // A new name each time: create_directory fails on one that exists.
        std::random_device rd;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            auto p = std::filesystem::temp_directory_path() / ("tv_win_" + std::to_string(rd()));
            std::error_code ec;
            if (std::filesystem::create_directory(p, ec)) path_ = p;
        }
        if (path_.empty()) std::abort();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as empty.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// UTF-16LE bytes of a text, as Windows stores it, with or without the terminating NUL.
inline std::vector<unsigned char> utf16Bytes(std::u16string_view s, bool withNul = true) {
    std::vector<unsigned char> b;
    for (char16_t c : s) {
        // Low byte first: U+0939 gives 39 09.
        b.push_back(static_cast<unsigned char>(c & 0xFF));
        b.push_back(static_cast<unsigned char>(c >> 8));
    }
    if (withNul) b.insert(b.end(), {0, 0});
    return b;
}

// Bare names, subfolders included but not entered, in no fixed order.
inline std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace wintest
