// Profile reads through the system's private-profile functions: each read
// goes to the file itself, so there is no session to open or close.
#include "platform/platform.h"

#include <windows.h>

#include <string>

namespace qel::platform {

namespace {

long g_reads = 0;

}  // namespace

void BeginProfileReads(const char*) {}
void EndProfileReads() {}

int ReadProfileString(const char* section, const char* key, const char* def, char* out, int size,
                      const char* path) {
    ++g_reads;
    return static_cast<int>(
        GetPrivateProfileStringA(section, key, def, out, static_cast<DWORD>(size), path));
}

unsigned ReadProfileInt(const char* section, const char* key, int def, const char* path) {
    ++g_reads;
    return GetPrivateProfileIntA(section, key, def, path);
}

// Section names match without regard to ASCII case.
std::string ProfileSectionIdentity(const char* section, const char*) {
    std::string identity(section);
    for (char& c : identity) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return identity;
}

long ProfileSectionNumber(const char*, const char*) { return -1; }

void HoldProfileSection(const char*, const char*) {}

// The system functions list keys only through a read into a buffer of a
// size fixed in advance, so the loader reads every alias key.

bool ProfileKeyNames(const char*, const char*, std::vector<std::string_view>&) { return false; }

long CountProfileReads() {
    const long n = g_reads;
    g_reads = 0;
    return n;
}

}  // namespace qel::platform
