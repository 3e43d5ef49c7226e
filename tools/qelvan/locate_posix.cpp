// Linux: the configuration folder is fixed when the library is built; the
// library's own path comes from the dynamic loader.
#include "locate.h"

#include "qelvan32.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#ifndef QELVAN32_SYSCONFDIR
#define QELVAN32_SYSCONFDIR "/etc"
#endif

namespace qelvan {

LoadLocations FindLoadLocations() {
    LoadLocations where;
    where.configSource = "the installation's configuration folder";
    where.configFile = QELVAN32_SYSCONFDIR "/qelvan32/receiver.ini";
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&qel_Initialize), &info) != 0 && info.dli_fname != nullptr) {
        char resolved[PATH_MAX];
        std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
        std::string::size_type slash = path.rfind('/');
        if (slash != std::string::npos)
            where.besideLibrary = path.substr(0, slash + 1) + "receiver.ini";
    }
    return where;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

}  // namespace qelvan
