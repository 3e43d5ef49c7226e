// Windows: CreateFile with CREATE_NEW, FlushFileBuffers, MoveFileEx, and a
// lock file made new, that no one else may open and that goes when it is
// closed.
#include "files/checked_write_os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qelvan::write_os {
namespace {

// FormatMessageA allocates the text itself, so it must go back through LocalFree once copied. A
// code the system has no text for gives "error " and its number.
std::string Reason(DWORD error) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    // System messages end in a full stop and CR LF: "Access is denied.\r\n" becomes "Access is
    // denied", which fits inside a longer sentence.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

HANDLE Handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

bool CreateNew(const std::string& path, Temp* temp, bool* taken, std::string* reason) {
    // Shared for deletion only: a signal's handler may remove it while it is
    // open, and no other process may read it (InUse).
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read before any other call: Reason makes system calls of its own, which may overwrite
        // the last error.
        const DWORD error = GetLastError();
        *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        *reason = Reason(error);
        return false;
    }
    *taken = false;
    // INVALID_HANDLE_VALUE is -1 as an integer, so a stored handle is never the -1 that
    // CloseQuietly takes for "none open".
    temp->handle = reinterpret_cast<std::intptr_t>(h);
    temp->path = path;
    return true;
}

bool CreateNameless(const std::string&, Temp*) { return false; }  // none: every temporary has a name

// Fails whatever it is given, matching CreateNameless, which makes no temporary to publish.
// existed is false so that the failure does not read as a target already there.
bool Publish(Temp*, const std::string&, bool* existed, std::string* reason) {
    *existed = false;
    *reason = "no file of no name here";
    return false;
}

bool KeepMetadata(const Temp&, const std::string&, std::string*) { return true; }

bool WriteAll(const Temp& temp, const char* data, std::size_t size, std::string* reason) {
    while (size > 0) {
        // WriteFile counts in a DWORD, which a larger size would overflow, so a piece is at most 1
        // GiB: 2.5 GiB goes out as 1, 1 and 0.5.
        const DWORD part = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        // A write that succeeds with 0 bytes also ends the loop, which would otherwise repeat
        // without progress.
        if (!::WriteFile(Handle(temp.handle), data, part, &n, nullptr) || n == 0) {
            *reason = Reason(GetLastError());
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// On failure bytes keeps its full length, whatever was read, so its content counts only when this
// returns true. A size of 0 succeeds without a read.
bool ReadBack(const Temp& temp, std::size_t size, std::string* bytes, std::string* reason) {
    bytes->resize(size);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t left = size - at;
        const DWORD part = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        // The offset makes the read independent of the file pointer, which WriteAll leaves after
        // its last byte. It is split into two halves of 32 bits: at 5 GiB (0x140000000) Offset is
        // 0x40000000 and OffsetHigh is 1.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(static_cast<unsigned long long>(at) & 0xFFFFFFFFu);
        where.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(at) >> 32);
        DWORD n = 0;
        if (!::ReadFile(Handle(temp.handle), &(*bytes)[at], part, &n, &where)) {
            *reason = Reason(GetLastError());
            return false;
        }
        if (n == 0) {
            *reason = "the file is shorter than the bytes written";
            return false;
        }
        at += n;
    }
    return true;
}

void SyncFileSystems(const std::vector<const Temp*>& temps, const std::vector<std::string>&,
                     std::vector<bool>* synced) {
    synced->assign(temps.size(), false);  // each file is flushed on its own
}

bool SyncAndClose(Temp* temp, bool alreadySynced, std::string* reason) {
    const bool flushed = alreadySynced || FlushFileBuffers(Handle(temp->handle)) != 0;
    // Each error is saved right after its call, since closing may overwrite the flush's. When
    // alreadySynced skips the flush this value means nothing, but it is then not used either.
    const DWORD flushError = GetLastError();
    const bool closed = CloseHandle(Handle(temp->handle)) != 0;
    const DWORD closeError = GetLastError();
    // Cleared even when the close failed, so that a later CloseQuietly does not close the same
    // handle value again, which might by then belong to another file.
    temp->handle = -1;
    if (!flushed) *reason = Reason(flushError);
    else if (!closed) *reason = Reason(closeError);
    return flushed && closed;
}

void CloseQuietly(Temp* temp) {
    if (temp->handle != -1) CloseHandle(Handle(temp->handle));
    temp->handle = -1;
}

void RemoveQuietly(const std::string& path) {
    if (!path.empty()) DeleteFileA(path.c_str());
}

// Takes a plain C string because the signal handler in interrupt.cpp calls it, where building a
// std::string could allocate.
void RemoveNow(const char* path) noexcept { DeleteFileA(path); }

// Tries to open the file for reading, which CreateNew's share mode refuses while its handle is
// open. Any other failure, such as a file that is gone, counts as not in use.
bool InUse(const std::string& path) {
    // Shares everything, so that a sharing violation can come only from what the holder refuses
    // and not from this probe's own mode.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool Protection(const std::string& path, bool* readOnly, unsigned long* links, std::string* reason) {
    // Asking for the attributes alone lets the open succeed even where another process shares the
    // file with no one.
    const HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
    // The reason is taken before the handle is closed, as CloseHandle may change the last error.
    // readOnly and links are set only on success.
    if (!ok) *reason = Reason(GetLastError());
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!ok) return false;
    *readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    *links = info.nNumberOfLinks;
    return true;
}

bool Replace(const std::string& from, const std::string& to, bool noReplace, bool* existed,
             std::string* reason) {
    *existed = false;
    // Without MOVEFILE_REPLACE_EXISTING the move itself fails when the target exists, so no
    // separate check can be overtaken. Write-through makes the call wait until the move is on
    // disk, which SyncFolder relies on to do nothing.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (noReplace ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (MoveFileExA(from.c_str(), to.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    *existed = noReplace && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
    *reason = Reason(error);
    return false;
}

bool ReadWhole(const std::string& path, std::string* bytes, std::int64_t* modified, bool* missing) {
    *missing = false;
    // errno carries the reason to the caller, so a value left by earlier code must not pass for
    // this call's.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *missing = errno == ENOENT;
        return false;
    }
    bytes->clear();
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
    const bool ok = std::ferror(f) == 0;
    // Saved here because fclose and the time query below may change errno.
    const int saved = errno;
    std::fclose(f);
    std::error_code ec;
    // Counted in the file clock's own ticks, not the POSIX version's nanoseconds since 1970, so it
    // is fit only for comparison with other values from this function.
    const auto when = std::filesystem::last_write_time(path, ec);
    *modified = ec ? 0 : static_cast<std::int64_t>(when.time_since_epoch().count());
    // A failed read that set no errno still reports EIO, so that false never comes with an errno
    // of 0.
    errno = ok ? 0 : (saved != 0 ? saved : EIO);
    return ok;
}

std::size_t HandleRoom() { return 16384; }  // handles are not counted against a small limit

bool SyncFolder(const std::string&, std::string*) { return true; }  // MoveFileEx wrote through

bool Lock(const std::string& target, std::intptr_t* handle, std::string* lockFile, bool* busy, bool* stray,
          std::string* reason) {
    *busy = *stray = false;
    *handle = -1;
    // Made new, never opened if there: a file of that name is another
    // edit's lock or not the tool's, and is left as it is.
    const std::string path = target + ".qelvan-lock";
    // Share mode 0 keeps every other open for reading, writing or deleting out. The system closes
    // the handle even if the process is killed, and delete-on-close, which needs DELETE access,
    // then removes the file.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *reason = Reason(error);
        // Access denied is ambiguous: a folder that may not be written gives it as well as an
        // existing file. Only when the path has attributes does it count as a lock file there;
        // otherwise the call fails with neither busy nor stray set.
        const bool there = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_SHARING_VIOLATION ||
                           (error == ERROR_ACCESS_DENIED && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES);
        if (!there) return false;
        // Held by another edit (or on its way out as that edit closes it),
        // else a file no edit holds.
        const HANDLE probe = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A held lock refuses this open, so a failed probe means busy and a successful one means
        // stray. It is closed at once so that the probe does not itself hold the file.
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        *busy = probe == INVALID_HANDLE_VALUE;  // gone meanwhile: another edit just let it go
        *stray = !*busy && probe != INVALID_HANDLE_VALUE;
        if (*stray) *lockFile = path;
        return false;
    }
    *handle = reinterpret_cast<std::intptr_t>(h);
    *lockFile = path;
    return true;
}

// Accepts the -1 that Lock leaves when it takes nothing, so it may follow a failed Lock.
void Unlock(std::intptr_t handle, const std::string&) {
    if (handle != -1) CloseHandle(Handle(handle));  // the lock file goes with it
}

}  // namespace qelvan::write_os
