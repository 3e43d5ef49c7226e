// Profile reads through the portable reader: the file is read and indexed
// once per catalogue load, and every read of that load is answered from the
// index.
#include "platform/platform.h"
#include "platform/profile_reader.h"

#include <cstring>
#include <string>

namespace qel::platform {
namespace {

// No heap-owning globals: the session is emptied after every load, so the
// library holds no memory between loads that an unload could strand.
ProfileFile g_file;
char g_path[256];
// The loader passes the very buffer the session was opened with, so most
// reads are recognised by the pointer alone.
const char* g_given = nullptr;
bool g_open = false;
long g_reads = 0;

// The loader reads one section many times in a row; the cursor keeps the
// lines of the last one split. Loads run one at a time, so one cursor
// serves them all. It is made on first use: the first load runs while the
// library is being attached, before this file's objects that need code to
// construct them may have been.
ProfileFile::Cursor& SessionCursor() {
    static ProfileFile::Cursor cursor(g_file);
    return cursor;
}

bool InSession(const char* path) {
    return g_open && (path == g_given || std::strcmp(g_path, path) == 0);
}

}  // namespace

void BeginProfileReads(const char* path) {
    g_open = false;
    SessionCursor().Forget();
    const std::size_t n = std::strlen(path);
    if (n >= sizeof g_path) return;  // no session: each read loads the file itself
    std::memcpy(g_path, path, n + 1);
    // Only reads are made, so the reader keeps no more than they need.
    g_file.Load(path, ProfileFile::Keep::ReadsOnly);
    g_given = path;
    g_open = true;
}

void EndProfileReads() {
    g_open = false;
    g_given = nullptr;
    SessionCursor().Forget();
    g_file.Clear();
    g_path[0] = '\0';
}

// Reads outside a session (none in the library itself) load the file for
// that one read, so they still see its current content.
int ReadProfileString(const char* section, const char* key, const char* def, char* out, int size,
                      const char* path) {
    ++g_reads;
    if (InSession(path)) return SessionCursor().GetString(section, key, def, out, size);
    ProfileFile scratch;
    scratch.Load(path, ProfileFile::Keep::ReadsOnly);
    return scratch.GetString(section, key, def, out, size);
}

unsigned ReadProfileInt(const char* section, const char* key, int def, const char* path) {
    ++g_reads;
    if (InSession(path)) return SessionCursor().GetInt(section, key, def);
    ProfileFile scratch;
    scratch.Load(path, ProfileFile::Keep::ReadsOnly);
    return scratch.GetInt(section, key, def);
}

std::string ProfileSectionIdentity(const char* section, const char* path) {
    // Outside a session the name itself: equal names read alike.
    if (!InSession(path)) return std::string("=") + section;
    return "#" + std::to_string(g_file.SectionNumber(section));
}

bool ProfileKeyNames(const char* section, const char* path, std::vector<std::string_view>& names) {
    if (!InSession(path)) return false;
    g_file.KeyNames(section, names);
    return true;
}

long CountProfileReads() {
    const long n = g_reads;
    g_reads = 0;
    return n;
}

}  // namespace qel::platform
