// Load, free and reload cycles through the library as a host loads it.
//
//   reload_cycles CYCLES [--check-growth]
//
// First the library is unloaded and loaded again a few times, so that the
// catalogue it builds when it is loaded (from receiver.ini beside it) is
// freed when it goes. Then each cycle loads the catalogue from a folder,
// asks every query, frees it, reloads the same file, asks again, and every
// tenth cycle also loads a folder without the file. Every answer must be
// the same in every cycle. Run under valgrind this shows that nothing
// leaks; with --check-growth it also fails when the heap in use or the
// resident size after the last cycle exceeds what it was after cycle 100.
// (The unloads come first because glibc's own records of loaded objects
// grow a little over the first few of them.)
#include "fixture.h"

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kReceivers = 60;
constexpr int kUnloads = 20;

struct Library {
    void* handle = nullptr;
    stress::Api api{};

    void Open() {
        handle = dlopen(QEL_STRESS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) stress::Die(std::string("dlopen: ") + dlerror());
        auto bind = [this](auto& fn, const char* name) {
            void* p = dlsym(handle, name);
            if (p == nullptr) stress::Die(std::string("missing export ") + name);
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        bind(api.GetNextReceiverEntry, "qel_GetNextReceiverEntry");
        bind(api.GetNextAliasEntry, "qel_GetNextAliasEntry");
        bind(api.GetNextManufacturerEntry, "qel_GetNextManufacturerEntry");
        bind(api.GetReceiverEntryById, "qel_GetReceiverEntryById");
        bind(api.GetReceiverEntryByName, "qel_GetReceiverEntryByName");
        bind(api.GetReceiverEntryByNameOrAlias, "qel_GetReceiverEntryByNameOrAlias");
        bind(api.GetReceiverEntryByOldCVRId, "qel_GetReceiverEntryByOldCVRId");
        bind(api.GetManufacturerEntryByName, "qel_GetManufacturerEntryByName");
        bind(api.GetManufacturerEntryById, "qel_GetManufacturerEntryById");
        bind(api.GetNextCVRReceiverEntry, "qel_GetNextCVRReceiverEntry");
        bind(api.GetBlueBookEntryById, "qel_GetBlueBookEntryById");
        bind(api.GetExtendedObsParms, "qel_GetExtendedObsParms");
        bind(api.Initialize, "qel_Initialize");
        bind(api.Free, "qel_Free");
    }
    void Close() {
        if (handle != nullptr && dlclose(handle) != 0) stress::Die(std::string("dlclose: ") + dlerror());
        handle = nullptr;
    }
};

long ResidentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kb;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

std::string LibraryFolder() {
    const std::string path = QEL_STRESS_LIBRARY;
    return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const bool checkGrowth = argc > 2 && std::strcmp(argv[2], "--check-growth") == 0;
    if (cycles < 100) stress::Die("usage: reload_cycles CYCLES(>=100) [--check-growth]");

    char folderTemplate[] = "/tmp/qelstress-XXXXXX";
    char emptyTemplate[] = "/tmp/qelstress-empty-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr || mkdtemp(emptyTemplate) == nullptr)
        stress::Die("cannot make temporary folders");
    const std::string folder = folderTemplate;
    const std::string file = folder + "/receiver.ini";
    const std::string beside = LibraryFolder() + "receiver.ini";
    if (!stress::WriteFile(file, stress::Catalogue(kReceivers)) ||
        !stress::WriteFile(beside, stress::Catalogue(kReceivers / 2)))
        stress::Die("cannot write the catalogues");

    Library lib;
    lib.Open();
    // Loaded, the library has read the file beside it.
    const std::uint64_t atLoad = stress::AskEverything(lib.api, kReceivers);
    if (lib.api.Initialize(folder.c_str()) != 0) stress::Die("first load failed");
    const std::uint64_t loaded = stress::AskEverything(lib.api, kReceivers);
    lib.api.Free();
    const std::uint64_t released = stress::AskEverything(lib.api, kReceivers);
    if (atLoad == loaded || loaded == released) stress::Die("the catalogues do not differ");

    for (int i = 0; i < kUnloads; ++i) {
        lib.Close();
        lib.Open();
        if (stress::AskEverything(lib.api, kReceivers) != atLoad) stress::Die("answers after loading again");
        if (i % 2 == 0) lib.api.Free();  // unloaded both with and without a catalogue
    }

    std::size_t heapAt100 = 0;
    long residentAt100 = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const stress::Api& api = lib.api;
        if (api.Initialize(folder.c_str()) != 0) stress::Die("load failed");
        if (stress::AskEverything(api, kReceivers) != loaded) stress::Die("answers changed after a load");
        if (api.Free() != 0) stress::Die("qel_Free failed");
        if (stress::AskEverything(api, kReceivers) != released) stress::Die("answers after qel_Free");
        if (api.Initialize(nullptr) != 0) stress::Die("reload failed");
        if (stress::AskEverything(api, kReceivers) != loaded) stress::Die("answers changed after a reload");
        if (cycle % 10 == 0) {
            if (api.Initialize(emptyTemplate) != 1) stress::Die("a folder without the file loaded");
            if (stress::AskEverything(api, kReceivers) != released) stress::Die("answers without a file");
        }
        api.Free();
        if (cycle == 100) {
            heapAt100 = HeapInUse();
            residentAt100 = ResidentKb();
        }
    }
    const std::size_t heapAtEnd = HeapInUse();
    const long residentAtEnd = ResidentKb();
    lib.Close();
    std::remove(file.c_str());
    std::remove(beside.c_str());
    rmdir(folderTemplate);
    rmdir(emptyTemplate);

    std::printf("%d cycles: heap in use %zu bytes after cycle 100, %zu at the end; "
                "resident %ld kB, then %ld kB\n",
                cycles, heapAt100, heapAtEnd, residentAt100, residentAtEnd);
    if (checkGrowth) {
        // The heap must come back to the same figure; the resident size may
        // move by a few pages as the allocator trims and grows.
        if (heapAtEnd > heapAt100) stress::Die("the heap in use grew");
        if (residentAtEnd > residentAt100 + 256) stress::Die("the resident size grew");
    }
    return 0;
}
