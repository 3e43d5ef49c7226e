// Profile reads through the portable reader: BeginProfileReads reads and
// indexes the file once, and every read of that load is answered from the
// index. The reads name the session's file, so their path is not looked at.
#include "platform/platform.h"
#include "ini/profile_reader.h"

#include <string>

namespace qel::platform {
namespace {

// No heap-owning globals: the session is emptied after every load, so the
// library holds no memory between loads that an unload could strand.
ProfileFile g_file;
long g_reads = 0;

// The loader reads one section many times in a row; the cursor keeps the
// lines of the last one split. Loads run one at a time, so one cursor
// serves them all. It is made on first use: the first load runs while the
// library is being attached, before this file's objects that need code to
// construct them may have been.
ProfileFile::Cursor* MadeCursor() {
    static ProfileFile::Cursor cursor(g_file);
    return &cursor;
}
// The cursor once made, so that a read reaches it inline through a
// pointer (which needs no code to construct it) instead of a call.
ProfileFile::Cursor* g_cursor = nullptr;
inline ProfileFile::Cursor& SessionCursor() {
    if (g_cursor == nullptr) g_cursor = MadeCursor();
    return *g_cursor;
}

}  // namespace

void BeginProfileReads(const char* path) {
    SessionCursor().Forget();
    // Only reads are made, so the reader keeps no more than they need. A
    // file that cannot be read leaves it empty: every read its default.
    g_file.Load(path, ProfileFile::Keep::ReadsOnly);
}

void EndProfileReads() {
    SessionCursor().Forget();
    g_file.Clear();
}

int ReadProfileString(const char* section, const char* key, const char* def, char* out, int size,
                      const char*) {
    ++g_reads;
    return SessionCursor().GetString(section, key, def, out, size);
}

unsigned ReadProfileInt(const char* section, const char* key, int def, const char*) {
    ++g_reads;
    return SessionCursor().GetInt(section, key, def);
}

std::string ProfileSectionIdentity(const char* section, const char*) {
    return "#" + std::to_string(SessionCursor().SectionNumber(section));
}

long ProfileSectionNumber(const char* section, const char*) {
    return static_cast<long>(SessionCursor().SectionNumber(section));
}

void HoldProfileSection(const char* section, const char*) { SessionCursor().Hold(section); }

bool ProfileKeyNames(const char* section, const char*, std::vector<std::string_view>& names) {
    SessionCursor().KeyNames(section, names);
    return true;
}

long CountProfileReads() {
    const long n = g_reads;
    g_reads = 0;
    return n;
}

}  // namespace qel::platform
