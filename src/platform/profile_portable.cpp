// Profile reads through the portable reader: the file is read and indexed
// once per catalogue load, and every read of that load is answered from the
// index.
#include "platform/platform.h"
#include "platform/profile_reader.h"

#include <cstring>

namespace qel::platform {
namespace {

// No heap-owning globals: the session is emptied after every load, so the
// library holds no memory between loads that an unload could strand.
ProfileFile g_file;
char g_path[256];
bool g_open = false;

// Reads outside a session (none in the library itself) load the file for
// that one read, so they still see its current content.
const ProfileFile& FileFor(const char* path, ProfileFile& scratch) {
    if (g_open && std::strcmp(g_path, path) == 0) return g_file;
    scratch.Load(path);
    return scratch;
}

}  // namespace

void BeginProfileReads(const char* path) {
    const std::size_t n = std::strlen(path);
    if (n >= sizeof g_path) return;  // no session: each read loads the file itself
    std::memcpy(g_path, path, n + 1);
    g_file.Load(path);
    g_open = true;
}

void EndProfileReads() {
    g_open = false;
    g_file.Clear();
    g_path[0] = '\0';
}

int ReadProfileString(const char* section, const char* key, const char* def, char* out, int size,
                      const char* path) {
    ProfileFile scratch;
    return FileFor(path, scratch).GetString(section, key, def, out, size);
}

unsigned ReadProfileInt(const char* section, const char* key, int def, const char* path) {
    ProfileFile scratch;
    return FileFor(path, scratch).GetInt(section, key, def);
}

}  // namespace qel::platform
