// Linux and other POSIX systems: the library's own path through dladdr, the
// installation's configuration folder fixed when the build is configured,
// and stat(2).
#include "platform/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#ifndef QELVAN32_SYSCONFDIR
#define QELVAN32_SYSCONFDIR "/etc"
#endif

namespace qel::platform {

const char kDirSeparator = '/';

// A backslash is an ordinary character of a file name here.
bool EndsInSeparator(const char* path, std::size_t length) {
    return length > 0 && path[length - 1] == '/';
}

std::size_t FolderLength(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash + 1 - path) : std::strlen(path);
}

bool OtherThreadsRun() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return true;
    int threads = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++threads;
    }
    closedir(tasks);
    return threads != 1;
}

Module CurrentModule() {
    // Any address inside this library names it for dladdr.
    return reinterpret_cast<Module>(&CurrentModule);
}

bool GetModulePath(Module module, char* out, int size) {
    if (size <= 0) return false;
    out[0] = '\0';
    Dl_info info{};
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fname == nullptr) return false;
    char resolved[PATH_MAX];
    const char* path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    std::size_t n = std::strlen(path);
    if (n == 0 || n >= static_cast<std::size_t>(size)) return false;
    std::memcpy(out, path, n + 1);
    return true;
}

bool PathExists(const char* path) {
    struct stat st;
    return path[0] != '\0' && stat(path, &st) == 0;
}

void AskDirectoryService(Module, char* out, int size, const char* kind, const char* fileName) {
    if (size <= 0) return;
    out[0] = '\0';
    // Only the configuration folder is known here: <sysconfdir>/qelvan32/.
    if (std::strcmp(kind, "Config") != 0) return;
    int n = std::snprintf(out, static_cast<std::size_t>(size), "%s/qelvan32/%s",
                          QELVAN32_SYSCONFDIR, fileName);
    if (n < 0 || n >= size) out[0] = '\0';  // a cut path would name another file
}

}  // namespace qel::platform
