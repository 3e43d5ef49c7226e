// Run-time loading on POSIX systems.
#include "support/library.h"

#include <dlfcn.h>

namespace qeltest {

std::string BuiltLibraryPath() { return QEL_TEST_LIBRARY_PATH; }
std::string LibraryFileName() { return QEL_TEST_LIBRARY_NAME; }

// RTLD_NOW resolves undefined symbols during this call, so a missing one gives a null handle here
// and not a failure later; RTLD_LOCAL hides its symbols from libraries loaded afterwards.
void* OpenLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void CloseLibrary(void* handle) { dlclose(handle); }
void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void* FindOrdinal(void*, int) { return nullptr; }
bool HasOrdinals() { return false; }

}  // namespace qeltest
