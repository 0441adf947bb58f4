// Replacing a file in one step on Windows: a new file beside it, flushed, then moved over
// it with MoveFileExW (a plain rename does not replace an existing file there), written
// through so that the move itself is on the disk when the call returns.
#include <windows.h>

#include <random>

#include "platform/win/system.h"

namespace win::sys {

bool replaceFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[16];
        swprintf(suffix, 16, L".%08x.tmp", static_cast<unsigned>(rd()));
        const std::wstring temp = (file.parent_path() / (L"." + file.filename().wstring() + suffix)).wstring();
        HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        bool ok = true;
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
            ok = ::WriteFile(h, bytes.data() + done, chunk, &n, nullptr) && n > 0;
            done += n;
        }
        ok = ok && ::FlushFileBuffers(h);
        ok = ::CloseHandle(h) && ok;
        ok = ok && ::MoveFileExW(temp.c_str(), file.wstring().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!ok) ::DeleteFileW(temp.c_str());
        return ok;
    }
    return false;
}

}  // namespace win::sys
