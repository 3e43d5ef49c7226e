// Windows: the configuration folder is the one that KORDAL32.DLL, beside
// QELVAN32.DLL, names as "Config"; the fallback is QELVAN32.DLL's folder.
#include "locate.h"

#include <sys/stat.h>
#include <windows.h>

namespace qelvan {

LoadLocations FindLoadLocations() {
    LoadLocations where;
    where.configSource = "the Config folder that KORDAL32.DLL names";
    HMODULE library = GetModuleHandleA("QELVAN32.DLL");
    char path[MAX_PATH + 1];
    DWORD n = library ? GetModuleFileNameA(library, path, MAX_PATH) : 0;
    if (n == 0 || n >= MAX_PATH) return where;
    std::string folder(path, n);
    folder.erase(folder.rfind('\\') + 1);
    where.besideLibrary = folder + "receiver.ini";

    // Asked as the library asks it: ordinal 14 of the KORDAL32.DLL in the
    // library's own folder, never one found on the search path.
    HMODULE sibling =
        LoadLibraryExA((folder + "KORDAL32.DLL").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (sibling == nullptr) {
        where.configSource += " (there is no KORDAL32.DLL beside QELVAN32.DLL)";
        return where;
    }
    using ConfigPathFn = int(WINAPI*)(char*, int, const char*, const char*, int);
    auto fn = reinterpret_cast<ConfigPathFn>(
        reinterpret_cast<void*>(GetProcAddress(sibling, MAKEINTRESOURCEA(14))));
    char config[128] = {};
    if (fn != nullptr) fn(config, sizeof config, "Config", "receiver.ini", 0);
    FreeLibrary(sibling);
    config[sizeof config - 1] = '\0';
    where.configFile = config;
    return where;
}

bool PathExists(const std::string& path) {
    struct _stat st;
    return !path.empty() && _stat(path.c_str(), &st) == 0;
}

}  // namespace qelvan
