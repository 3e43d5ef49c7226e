#include "lifecycle/lifecycle.h"

#include "catalogue/catalogue.h"
#include "catalogue/strings.h"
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

// The catalogue in force is released before the next is built, so that a
// load never holds two at once.
void Reload() {
    ReleaseCatalogue(TheCatalogue);
    BuildCatalogue(TheCatalogue, Module(), ConfigPathBuffer);
}

}  // namespace

const char* ConfigPath() { return ConfigPathBuffer; }

void ProcessAttach(platform::Module module) noexcept {
    ModuleHandle = module;
    FetchFileName();
    ConfigPathBuffer[0] = '\0';
    ConfigLocations where;
    FindConfigLocations(Module(), ConfigFileName, &where);
    const char* chosen = platform::PathExists(where.service) ? where.service : where.besideLibrary;
    std::memcpy(ConfigPathBuffer, chosen, kPathSize);
    Reload();
}

void ProcessDetach(bool queriesMayFollow) noexcept {
    if (!queriesMayFollow) ReleaseCatalogue(TheCatalogue);
}

}  // namespace qel

extern "C" {

QEL_API int QEL_CALL qel_Initialize(const char* directory) noexcept {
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
    Reload();
    return (TheCatalogue.receivers != nullptr && TheCatalogue.manufacturers != nullptr) ? 0 : 1;
}

QEL_API int QEL_CALL qel_Free(void) noexcept {
    qel::ReleaseCatalogue(qel::TheCatalogue);
    return 0;
}

}  // extern "C"
