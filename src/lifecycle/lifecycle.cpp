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

// ConfigPath <- folder, a separator unless it already ends in one, and the
// file name. A result that would not fit is never cut into another path: it
// names no file, and the path is left empty.
void SetConfigPath(const char* folder, std::size_t folderLength) {
    const bool separated = folderLength > 0 && (folder[folderLength - 1] == '\\' ||
                                                folder[folderLength - 1] == '/');
    const std::size_t nameLength = std::strlen(ConfigFileName);
    const std::size_t total = folderLength + (separated ? 0 : 1) + nameLength;
    if (total >= sizeof ConfigPathBuffer) {
        ConfigPathBuffer[0] = '\0';
        return;
    }
    char* p = ConfigPathBuffer;
    std::memcpy(p, folder, folderLength);
    p += folderLength;
    if (!separated) *p++ = platform::kDirSeparator;
    std::memcpy(p, ConfigFileName, nameLength + 1);
}

// The catalogue in force is released before the next is built, so that a
// load never holds two at once.
void Reload() {
    ReleaseCatalogue(TheCatalogue);
    BuildCatalogue(TheCatalogue, Module(), ConfigPathBuffer);
}

// The library's own folder, with its trailing separator, or false when its
// path cannot be had whole.
bool OwnFolder(char* folder, std::size_t* length) {
    if (!platform::GetModulePath(Module(), folder, kPathSize)) return false;
    const char* separator = std::strrchr(folder, platform::kDirSeparator);
    *length = separator ? static_cast<std::size_t>(separator + 1 - folder) : std::strlen(folder);
    return true;
}

}  // namespace

const char* ConfigPath() { return ConfigPathBuffer; }

void ProcessAttach(platform::Module module) {
    ModuleHandle = module;
    FetchFileName();
    ConfigPathBuffer[0] = '\0';
    platform::AskDirectoryService(Module(), ConfigPathBuffer, kPathSize, "Config", ConfigFileName);
    if (!platform::PathExists(ConfigPathBuffer)) {
        char folder[kPathSize];
        std::size_t length = 0;
        if (OwnFolder(folder, &length)) {
            // The folder keeps its separator, so none is added.
            folder[length] = '\0';
            SetConfigPath(folder, length);
        } else {
            ConfigPathBuffer[0] = '\0';
        }
    }
    Reload();
}

void ProcessDetach() { ReleaseCatalogue(TheCatalogue); }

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
