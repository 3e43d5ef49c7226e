// Windows: the places come from the library's own rules, asked for the
// QELVAN32.DLL this process has loaded: the Config folder that the
// KORDAL32.DLL beside it names, then QELVAN32.DLL's own folder.
#include "view/locate.h"

#include "lifecycle/location.h"
#include "platform/platform.h"

#include <windows.h>

namespace qelvan {

LoadLocations FindLoadLocations() {
    LoadLocations where;
    where.configSource = "the Config folder that KORDAL32.DLL names";
    HMODULE library = GetModuleHandleA("QELVAN32.DLL");
    if (library == nullptr) return where;
    qel::ConfigLocations places;
    qel::FindConfigLocations(library, &places);
    where.configFile = places.service;
    where.besideLibrary = places.besideLibrary;
    if (where.configFile.empty() && !where.besideLibrary.empty()) {
        const std::string folder(where.besideLibrary, 0, qel::platform::FolderLength(places.besideLibrary));
        if (!PathExists(folder + "KORDAL32.DLL"))
            where.configSource += " (there is no KORDAL32.DLL beside QELVAN32.DLL)";
    }
    return where;
}

bool PathExists(const std::string& path) { return qel::platform::PathExists(path.c_str()); }

}  // namespace qelvan
