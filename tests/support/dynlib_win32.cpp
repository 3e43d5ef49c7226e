// Run-time loading on Windows: the DLL is found beside the test program.
#include "support/library.h"

#include <windows.h>

#include <cstring>

namespace qeltest {

std::string BuiltLibraryPath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, n);
    return self.substr(0, self.find_last_of("\\/") + 1) + LibraryFileName();
}
std::string LibraryFileName() { return QEL_TEST_LIBRARY_NAME; }

void* OpenLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void* FindOrdinal(void* handle, int ordinal) {
    // MAKEINTRESOURCEA carries the number in the pointer's low word, the form in which
    // GetProcAddress takes an ordinal.
    return reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(handle), MAKEINTRESOURCEA(ordinal)));
}
bool HasOrdinals() { return true; }

}  // namespace qeltest
