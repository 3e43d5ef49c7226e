#include "lifecycle/location.h"

#include "catalogue/strings.h"

#include <cstring>

namespace qel {

bool JoinConfigPath(const char* folder, std::size_t length, const char* fileName, char* out) {
    const bool separated = platform::EndsInSeparator(folder, length);
    const std::size_t nameLength = std::strlen(fileName);
    if (length + (separated ? 0 : 1) + nameLength >= static_cast<std::size_t>(kPathSize)) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, folder, length);
    char* p = out + length;
    if (!separated) *p++ = platform::kDirSeparator;
    std::memcpy(p, fileName, nameLength + 1);
    return true;
}

void FindConfigLocations(platform::Module module, const char* fileName, ConfigLocations* out) {
    out->service[0] = '\0';
    platform::AskDirectoryService(module, out->service, kPathSize, "Config", fileName);
    out->besideLibrary[0] = '\0';
    // The library's own path may be longer than the configuration path; only
    // the path formed from its folder must fit.
    char path[platform::kModulePathSize];
    if (!platform::GetModulePath(module, path, platform::kModulePathSize)) return;
    JoinConfigPath(path, platform::FolderLength(path), fileName, out->besideLibrary);
}

void FindConfigLocations(platform::Module module, ConfigLocations* out) {
    char fileName[kPathSize];
    platform::LoadTableString(module, IDS_CONFIG_FILE, fileName, kPathSize);
    FindConfigLocations(module, fileName, out);
}

}  // namespace qel
