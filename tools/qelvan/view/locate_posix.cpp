// Linux: the places come from the library's own rules, asked for the
// library this process has loaded (any address inside it names it).
#include "view/locate.h"

#include "lifecycle/location.h"
#include "platform/platform.h"
#include "qelvan32.h"

namespace qelvan {

LoadLocations FindLoadLocations() {
    LoadLocations where;
    where.configSource = "the installation's configuration folder";
    auto* const library = reinterpret_cast<qel::platform::Module>(&qel_Initialize);
    qel::ConfigLocations places;
    qel::FindConfigLocations(library, &places);
    where.configFile = places.service;
    where.besideLibrary = places.besideLibrary;
    return where;
}

bool PathExists(const std::string& path) { return qel::platform::PathExists(path.c_str()); }

}  // namespace qelvan
