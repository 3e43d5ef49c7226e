// Profile reads through the portable reader: the file is read and indexed
// once per catalogue load, and every read of that load is answered from the
// index.
#include "platform/platform.h"
#include "platform/profile_reader.h"

#include <cstring>
#include <string>

namespace qel::platform {
namespace {

ProfileFile g_file;
std::string g_path;
bool g_open = false;

// Reads outside a session (none in the library itself) load the file for
// that one read, so they still see its current content.
const ProfileFile& FileFor(const char* path, ProfileFile& scratch) {
    if (g_open && g_path == path) return g_file;
    scratch.Load(path);
    return scratch;
}

}  // namespace

void BeginProfileReads(const char* path) {
    g_path = path;
    g_file.Load(path);
    g_open = true;
}

void EndProfileReads() {
    g_open = false;
    g_file.Clear();
    g_path.clear();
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
