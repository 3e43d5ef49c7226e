// A fresh folder for profile files under the temporary directory, for the
// Windows reader tests. Files get full paths, since a bare file name is
// looked up in the Windows folder, and are dated a minute back: Wine
// re-reads and re-parses a file younger than about two seconds on every
// call, and caches older ones by path and last-write time.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qel::test {

class Win32Folder {
public:
    // prefix names the folder; the process id and a counter make it unique.
    explicit Win32Folder(const char* prefix) {
        char base[MAX_PATH];
        const DWORD n = GetTempPathA(MAX_PATH, base);
        for (unsigned i = 0; n != 0 && n < MAX_PATH; ++i) {
            path_ = std::string(base) + prefix + std::to_string(GetCurrentProcessId()) + "_" +
                    std::to_string(i);
            if (CreateDirectoryA(path_.c_str(), nullptr)) return;
            if (GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
        path_.clear();
    }
    ~Win32Folder() {
        for (const std::string& file : files_) DeleteFileA(file.c_str());
        if (!path_.empty()) RemoveDirectoryA(path_.c_str());
    }
    Win32Folder(const Win32Folder&) = delete;
    Win32Folder& operator=(const Win32Folder&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return path_; }

    // Writes bytes to name in this folder, dated a minute back; returns the
    // full path, or "" when the file could not be written.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string file = path_ + "\\" + name;
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "";
        files_.push_back(file);
        DWORD written = 0;
        const bool wrote =
            bytes.empty() ||
            (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
             written == bytes.size());
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t;
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        t.QuadPart -= 60ull * 10000000ull;  // FILETIME counts 100 ns units
        FILETIME past;
        past.dwLowDateTime = t.LowPart;
        past.dwHighDateTime = t.HighPart;
        const bool dated = SetFileTime(h, nullptr, nullptr, &past) != 0;
        CloseHandle(h);
        return wrote && dated ? file : "";
    }

    // Deletes a file Write made, before the folder goes.
    void Remove(const std::string& file) {
        DeleteFileA(file.c_str());
        files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end());
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

}  // namespace qel::test
