/*
 * Loads a copy of the library under test, binds its exports to typed function pointers, and makes
 * temporary folders and texts for fixtures. Open goes through the platform wrappers and keeps the
 * handle only when every bind succeeded; Close gives it back, also from the destructor. The
 * pointers may be called only while the handle is held. SharedLibrary keeps one such object for
 * the process.
 */
#include "support/library.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qeltest {

namespace fs = std::filesystem;

bool Library::Open(const std::string& path) {
    Close();
    handle = OpenLibrary(path);
    if (handle == nullptr) return false;
    bool ok = true;
    // A missing export clears ok but binding goes on to the end of the list; the cast takes its
    // type from the pointer being filled.
    auto bind = [&](auto& fn, const char* name) {
        void* p = FindSymbol(handle, name);
        ok = ok && p != nullptr;
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    bind(GetNextReceiverEntry, "qel_GetNextReceiverEntry");
    bind(GetNextAliasEntry, "qel_GetNextAliasEntry");
    bind(GetNextManufacturerEntry, "qel_GetNextManufacturerEntry");
    bind(GetReceiverEntryById, "qel_GetReceiverEntryById");
    bind(GetReceiverEntryByName, "qel_GetReceiverEntryByName");
    bind(GetReceiverEntryByNameOrAlias, "qel_GetReceiverEntryByNameOrAlias");
    bind(GetReceiverEntryByOldCVRId, "qel_GetReceiverEntryByOldCVRId");
    bind(GetManufacturerEntryByName, "qel_GetManufacturerEntryByName");
    bind(GetManufacturerEntryById, "qel_GetManufacturerEntryById");
    bind(GetNextCVRReceiverEntry, "qel_GetNextCVRReceiverEntry");
    bind(GetBlueBookEntryById, "qel_GetBlueBookEntryById");
    bind(GetExtendedObsParms, "qel_GetExtendedObsParms");
    bind(Initialize, "qel_Initialize");
    bind(Free, "qel_Free");
    if (!ok) Close();
    return ok;
}

void Library::Close() {
    if (handle != nullptr) CloseLibrary(handle);
    handle = nullptr;
}

int Library::InitializeFrom(const fs::path& folder) const {
    return Initialize(Narrow(folder).c_str());
}

Library& SharedLibrary() {
    static Library library(BuiltLibraryPath());
    if (library.handle == nullptr) throw std::runtime_error("cannot load " + BuiltLibraryPath());
    return library;
}

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        path_ = fs::temp_directory_path() /
                ("qeltest-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        // create_directory returns false for a folder that already exists, so the next counter
        // value is tried and no folder is shared.
        if (fs::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    // With an error_code a failed removal is not thrown, which in a destructor would end the
    // program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path TempDir::Write(const std::string& name, const std::string& bytes) const {
    fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    // Binary mode keeps '\n' as one byte on Windows, so the caller's text alone decides the line
    // ends.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string Narrow(const fs::path& p) { return p.string(); }

std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace qeltest
