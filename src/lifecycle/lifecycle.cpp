#include "lifecycle/lifecycle.h"

#include "catalogue/loader.h"
#include "catalogue/records.h"
#include "catalogue/strings.h"
#include "queries/index.h"
#include "qelvan32.h"

#include <cstring>

namespace qel {
namespace {

platform::Module ModuleHandle = nullptr;
char ConfigFileName[kPathSize];
char ConfigPathBuffer[kPathSize];

platform::Module Module() {
    // A static build (the tests) has no attach; the strings then come from
    // the program the library is linked into.
    if (ModuleHandle == nullptr) ModuleHandle = platform::CurrentModule();
    return ModuleHandle;
}

void FetchFileName() {
    platform::LoadTableString(Module(), IDS_CONFIG_FILE, ConfigFileName, kPathSize);
}

void SetConfigPath(const char* folder, std::size_t folderLength) {
    JoinConfigPath(folder, folderLength, ConfigFileName, ConfigPathBuffer);
}

void ReleaseCatalogue() {
    ReleaseLookupIndex();
    FreeReceivers();
    FreeManufacturers();
}

void BuildCatalogue() {
    if (ConfigPathBuffer[0] == '\0') {
        HomeManufacturerId = 1;  // as for a missing file
        return;
    }
    // Nothing may escape into the host: a reader that runs out of memory on
    // a huge file leaves the catalogue as for a missing file.
    try {
        platform::BeginProfileReads(ConfigPathBuffer);
        LoadReceivers(Module(), ConfigPathBuffer);
        LoadManufacturers(Module(), ConfigPathBuffer);
        LinkManufacturers();
    } catch (...) {
        ReleaseCatalogue();
        HomeManufacturerId = 1;
    }
    platform::EndProfileReads();
    BuildLookupIndex();
}

}  // namespace

const char* ConfigPath() { return ConfigPathBuffer; }

void ProcessAttach(platform::Module module) {
    ModuleHandle = module;
    FetchFileName();
    ConfigPathBuffer[0] = '\0';
    ConfigLocations where;
    FindConfigLocations(Module(), ConfigFileName, &where);
    const char* chosen = platform::PathExists(where.service) ? where.service : where.besideLibrary;
    std::memcpy(ConfigPathBuffer, chosen, kPathSize);
    ReleaseCatalogue();
    BuildCatalogue();
}

void ProcessDetach(bool processTerminating) {
    if (!processTerminating) ReleaseCatalogue();
}

}  // namespace qel

extern "C" {

QEL_API int QEL_CALL qel_Initialize(const char* directory) {
    using namespace qel;
    if (directory != nullptr) {
        FetchFileName();
        if (directory[0] != '\0') {
            // Bounded: a folder that cannot fit is never read past the limit.
            const void* end = std::memchr(directory, '\0', kPathSize);
            if (end == nullptr) {
                ConfigPathBuffer[0] = '\0';
            } else {
                SetConfigPath(directory,
                              static_cast<std::size_t>(static_cast<const char*>(end) - directory));
            }
        } else {
            // The current folder, named as such: a bare file name would be
            // looked for in the Windows folder.
            const char here[] = {'.', platform::kDirSeparator, '\0'};
            SetConfigPath(here, 2);
        }
    }
    ReleaseCatalogue();
    BuildCatalogue();
    return (ReceiverList != nullptr && ManufacturerList != nullptr) ? 0 : 1;
}

QEL_API int QEL_CALL qel_Free(void) {
    qel::ReleaseCatalogue();
    return 0;
}

}  // extern "C"
