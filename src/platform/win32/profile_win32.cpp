// Profile reads through the system's private-profile functions: each read
// goes to the file itself, so there is no session to open or close.
#include "platform/platform.h"

#include <windows.h>

namespace qel::platform {

void BeginProfileReads(const char*) {}
void EndProfileReads() {}

int ReadProfileString(const char* section, const char* key, const char* def, char* out, int size,
                      const char* path) {
    return static_cast<int>(
        GetPrivateProfileStringA(section, key, def, out, static_cast<DWORD>(size), path));
}

unsigned ReadProfileInt(const char* section, const char* key, int def, const char* path) {
    return GetPrivateProfileIntA(section, key, def, path);
}

}  // namespace qel::platform
