// Loading the built library at run time, as a host program does, and the
// small file helpers the tests share.
#pragma once

#include "qelvan32.h"

#include <filesystem>
#include <string>

namespace qeltest {

// The library this build made (QELVAN32.DLL beside the test program under
// Wine, the build tree's libqelvan32.so natively).
std::string BuiltLibraryPath();
// The file name a copy of the library must have for a host to load it.
std::string LibraryFileName();

// Thin wrappers over LoadLibraryA / dlopen; ordinal lookups exist only on
// Windows (null elsewhere).
void* OpenLibrary(const std::string& path);
void CloseLibrary(void* handle);
void* FindSymbol(void* handle, const char* name);
void* FindOrdinal(void* handle, int ordinal);
bool HasOrdinals();

// The exported functions of one loaded copy of the library.
struct Library {
    decltype(&qel_GetNextReceiverEntry) GetNextReceiverEntry = nullptr;
    decltype(&qel_GetNextAliasEntry) GetNextAliasEntry = nullptr;
    decltype(&qel_GetNextManufacturerEntry) GetNextManufacturerEntry = nullptr;
    decltype(&qel_GetReceiverEntryById) GetReceiverEntryById = nullptr;
    decltype(&qel_GetReceiverEntryByName) GetReceiverEntryByName = nullptr;
    decltype(&qel_GetReceiverEntryByNameOrAlias) GetReceiverEntryByNameOrAlias = nullptr;
    decltype(&qel_GetReceiverEntryByOldCVRId) GetReceiverEntryByOldCVRId = nullptr;
    decltype(&qel_GetManufacturerEntryByName) GetManufacturerEntryByName = nullptr;
    decltype(&qel_GetManufacturerEntryById) GetManufacturerEntryById = nullptr;
    decltype(&qel_GetNextCVRReceiverEntry) GetNextCVRReceiverEntry = nullptr;
    decltype(&qel_GetBlueBookEntryById) GetBlueBookEntryById = nullptr;
    decltype(&qel_GetExtendedObsParms) GetExtendedObsParms = nullptr;
    decltype(&qel_Initialize) Initialize = nullptr;
    decltype(&qel_Free) Free = nullptr;

    void* handle = nullptr;

    Library() = default;
    explicit Library(const std::string& path) { Open(path); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { Close(); }

    // Loads the library and resolves every export by name; false if any
    // step fails.
    bool Open(const std::string& path);
    void Close();
    // qel_Initialize on a folder given as a std::filesystem path.
    int InitializeFrom(const std::filesystem::path& folder) const;
};

// The library loaded once for the whole test program.
Library& SharedLibrary();

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a file in the folder and returns its full path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// The path as the platform's narrow API wants it.
std::string Narrow(const std::filesystem::path& p);

// Turns '\n' into "\r\n" for fixtures that test CRLF files.
std::string Crlf(const std::string& text);

}  // namespace qeltest
