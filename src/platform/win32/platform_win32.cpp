// Windows: module services, the string table in the DLL's resources, the
// C runtime's stat, and the sibling library that names the installation's
// folders.
#include "platform/platform.h"

#include <windows.h>
#include <sys/stat.h>

#include <cstring>

namespace qel::platform {

const char kDirSeparator = '\\';

namespace {

// The position just past the last separator in path[0, length), or 0. A
// lead byte of the ANSI code page takes the next byte with it, so a trail
// byte 0x5C is never read as a backslash.
std::size_t PastLastSeparator(const char* path, std::size_t length) {
    std::size_t past = 0;
    for (std::size_t i = 0; i < length;) {
        const char c = path[i];
        if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < length) {
            i += 2;
            continue;
        }
        ++i;
        if (c == '\\' || c == '/') past = i;
    }
    return past;
}

}  // namespace

bool EndsInSeparator(const char* path, std::size_t length) {
    return length > 0 && PastLastSeparator(path, length) == length;
}

std::size_t FolderLength(const char* path) {
    const std::size_t length = std::strlen(path);
    const std::size_t past = PastLastSeparator(path, length);
    return past > 0 ? past : length;
}

Module CurrentModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&CurrentModule), &module);
    return module;
}

int LoadTableString(Module module, int id, char* out, int size) {
    if (size <= 0) return 0;
    int n = LoadStringA(static_cast<HMODULE>(module), static_cast<UINT>(id), out, size);
    if (n <= 0) {
        out[0] = '\0';
        return 0;
    }
    return n;
}

bool GetModulePath(Module module, char* out, int size) {
    if (size <= 0) return false;
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), out, static_cast<DWORD>(size));
    // A path that had to be cut is no path at all (older systems even leave
    // it unterminated).
    if (n == 0 || n >= static_cast<DWORD>(size)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool PathExists(const char* path) {
    struct _stat st;
    return path[0] != '\0' && _stat(path, &st) == 0;
}

void AskDirectoryService(Module module, char* out, int size, const char* kind,
                         const char* fileName) {
    if (size <= 0) return;
    out[0] = '\0';
    // The sibling library is loaded only from this library's own folder, by
    // its full path: a KORDAL32.DLL planted in the current folder or on the
    // search path must never run inside the host.
    char path[kModulePathSize];
    if (!GetModulePath(module, path, kModulePathSize)) return;
    const std::size_t folder = PastLastSeparator(path, std::strlen(path));
    if (folder == 0) return;
    static const char kSibling[] = "KORDAL32.DLL";
    if (folder + sizeof kSibling > sizeof path) return;
    std::memcpy(path + folder, kSibling, sizeof kSibling);

    HMODULE sibling = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (sibling == nullptr) return;
    using ConfigPathFn = int(WINAPI*)(char*, int, const char*, const char*, int);
    auto fn = reinterpret_cast<ConfigPathFn>(
        reinterpret_cast<void*>(GetProcAddress(sibling, MAKEINTRESOURCEA(14))));
    if (fn != nullptr) fn(out, size, kind, fileName, 0);  // its result says nothing we use
    FreeLibrary(sibling);
    // Text with no terminator inside the buffer names no file.
    if (std::memchr(out, '\0', static_cast<std::size_t>(size)) == nullptr) out[0] = '\0';
}

}  // namespace qel::platform
