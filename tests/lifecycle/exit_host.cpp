// A host that returns from main while its worker threads are still walking
// the catalogue: receivers, aliases and lookups, over and over. The process
// must end cleanly (exit status 0, and under AddressSanitizer no report of
// a read of memory the library freed at exit). Built a second time with
// QEL_TEST_EARLY_QUERY, linked with a library that has already queried
// from its constructor when main starts.
#include "qelvan32.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef QEL_TEST_EARLY_QUERY
extern "C" int qeltest_QueriedAtLoad();
#endif

namespace {

constexpr int kReceivers = 200;
constexpr int kThreads = 4;

std::string Catalogue() {
    std::string list = "[Receivers]\n", sections, makers = "[Manufacturers]\n0=MakerA\n";
    for (int n = 0; n < kReceivers; ++n) {
        const std::string name = "Model" + std::to_string(n);
        list += std::to_string(n) + "=" + name + "\n";
        sections += "[" + name + "]\nRxId=" + std::to_string(n) +
                    "\nManufacturer=MakerA\nAliasN=3\nAlias0=" + name + "a\nAlias1=" + name +
                    "b\nAlias2=" + name + "c\n";
    }
    return list + sections + makers;
}

std::atomic<long> g_rounds{0};

void Walk() {
    for (;;) {
        QelCursor cursor = nullptr;
        ReceiverEntry entry{};
        while (qel_GetNextReceiverEntry(&cursor, &entry, 1) == QEL_FOUND) {
            QelCursor aliases = nullptr;
            AliasEntry alias{};
            while (qel_GetNextAliasEntry(entry.id, &aliases, &alias) == QEL_FOUND) {
            }
            qel_GetReceiverEntryByNameOrAlias(entry.name, &entry);
        }
        ++g_rounds;
    }
}

}  // namespace

int main() {
#ifdef QEL_TEST_EARLY_QUERY
    if (qeltest_QueriedAtLoad() != 1) return 3;
#endif
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("qelexit-" + std::to_string(
                                                             std::chrono::steady_clock::now()
                                                                 .time_since_epoch()
                                                                 .count()));
    fs::create_directories(folder);
    std::ofstream(folder / "receiver.ini", std::ios::binary) << Catalogue();
    const int loaded = qel_Initialize(folder.string().c_str());
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (loaded != 0) return 2;

    for (int t = 0; t < kThreads; ++t) std::thread(Walk).detach();
    // Return while the threads are inside the library; exit runs the
    // library's unload handling with them still reading.
    while (g_rounds.load() < 20) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 0;
}
