// The narrow layer over the services of the operating system. Everything
// that differs between Windows and Linux is behind these functions; the
// rest of the library does not know which target it is built for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel::platform {

// The separator the library appends to a folder to name a file in it.
extern const char kDirSeparator;

// Whether path[0, length) ends in a folder separator: '/' natively; '\\'
// or '/' on Windows, where the second byte of a double-byte character of the
// ANSI code page is never taken for one.
bool EndsInSeparator(const char* path, std::size_t length);
// The length of path's folder with its last separator (the same rule), or
// the whole length when it holds none.
std::size_t FolderLength(const char* path);

// The longest path of the library's own file that the library takes.
constexpr int kModulePathSize = 4096;

// Natively: whether a thread other than the caller may still be running;
// true when the system cannot tell. (On Windows the system tells DllMain
// whether the process is terminating.)
bool OtherThreadsRun();

// A handle to the library's own module (the DLL, the shared object, or the
// program a static build is linked into).
using Module = void*;
Module CurrentModule();

// One string of the string table into out (size bytes, always terminated).
// Returns the number of characters copied; 0 and "" for an unknown id.
int LoadTableString(Module module, int id, char* out, int size);

// The full path of the module's file. Returns false, with out empty, when
// the path cannot be had or does not fit in size bytes with its terminator.
bool GetModulePath(Module module, char* out, int size);

// The file status test: true when the path names an existing file or
// folder.
bool PathExists(const char* path);

// The directory-name service: the path of fileName inside the
// installation's folder of the given kind, or text that names nothing.
// out is left empty when there is no such service.
void AskDirectoryService(Module module, char* out, int size, const char* kind,
                         const char* fileName);

// Profile reads of the catalogue file. A load opens a session on the file
// with BeginProfileReads and closes it with EndProfileReads; the reads in
// between, which all name the session's path, answer as
// GetPrivateProfileStringA / GetPrivateProfileIntA do. No read is made
// outside a session. BeginProfileReads may throw std::bad_alloc.
void BeginProfileReads(const char* path);
void EndProfileReads();
int ReadProfileString(const char* section, const char* key, const char* def, char* out,
                      int size, const char* path);
unsigned ReadProfileInt(const char* section, const char* key, int def, const char* path);

// What a session can tell about a section without a read per key. Which
// section a read of section finds, as a text: reads of two names with the
// same text are answered from the same lines (the reader's own number for
// the section, or the name with ASCII case folded, which the system
// functions ignore).
std::string ProfileSectionIdentity(const char* section, const char* path);
// The same as a number (the reader's own, 0 for no section), or -1 where
// the reads cannot number sections.
long ProfileSectionNumber(const char* section, const char* path);
// The reads that follow, until the next call, name section through this
// very pointer whenever they read it, with the same text (null: none).
void HoldProfileSection(const char* section, const char* path);
// names <- the key names of that section as reads match them (its memory
// reused), or false when the reads cannot list them cheaply. They last
// until EndProfileReads.
bool ProfileKeyNames(const char* section, const char* path,
                     std::vector<std::string_view>& names);

// Test seam: the number of profile reads (string and integer) made since
// the last call.
long CountProfileReads();

}  // namespace qel::platform
