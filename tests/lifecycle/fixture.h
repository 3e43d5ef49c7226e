// Helpers shared by the lifecycle tests.
#pragma once

#include "support/library.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lifecycle {

using Names = std::vector<std::string>;

// One receiver and its manufacturer; the receiver's name tells which file
// was read.
inline std::string Catalogue(const std::string& receiver) {
    return "[Receivers]\n0=" + receiver + "\n[" + receiver +
           "]\nRxId=12\nManufacturer=MakerA\n[Manufacturers]\n0=MakerA\n";
}

inline Names ReceiverNames(const qeltest::Library& lib) {
    Names names;
    QelCursor cursor = nullptr;
    ReceiverEntry entry{};
    while (lib.GetNextReceiverEntry(&cursor, &entry, 1) == QEL_FOUND)
        names.emplace_back(entry.name, strnlen(entry.name, sizeof entry.name));
    return names;
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace lifecycle
