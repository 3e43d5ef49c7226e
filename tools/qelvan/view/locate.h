// Where the library looks for receiver.ini when it is loaded, so that the
// tool can say which file it read, or where it looked when it found none.
#pragma once

#include <string>

namespace qelvan {

struct LoadLocations {
    // The file in the installation's configuration folder; empty when this
    // system names no such folder.
    std::string configFile;
    // What names that folder, for messages ("<sysconfdir>/qelvan32",
    // "KORDAL32.DLL's Config folder").
    std::string configSource;
    // receiver.ini beside the loaded library; empty when its path is unknown.
    std::string besideLibrary;
};

LoadLocations FindLoadLocations();

// The file the library read when it was loaded: the configuration file when
// something exists at its path, else the one beside the library.
bool PathExists(const std::string& path);

inline std::string LoadedFile(const LoadLocations& where) {
    return PathExists(where.configFile) ? where.configFile : where.besideLibrary;
}

}  // namespace qelvan
