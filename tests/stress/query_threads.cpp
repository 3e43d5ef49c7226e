// Every query from 8 threads at once over one loaded catalogue, each
// thread with its own cursors and records. Each round of answers must be
// the one a single thread got before the threads started. Built with
// ThreadSanitizer, this also shows that queries share no written state.
//
//   query_threads [ROUNDS]
#include "fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
constexpr int kReceivers = 80;

const stress::Api kApi = {
    qel_GetNextReceiverEntry,      qel_GetNextAliasEntry,          qel_GetNextManufacturerEntry,
    qel_GetReceiverEntryById,      qel_GetReceiverEntryByName,     qel_GetReceiverEntryByNameOrAlias,
    qel_GetReceiverEntryByOldCVRId, qel_GetManufacturerEntryByName, qel_GetManufacturerEntryById,
    qel_GetNextCVRReceiverEntry,   qel_GetBlueBookEntryById,       qel_GetExtendedObsParms,
    qel_Initialize,                qel_Free,
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;

    char folder[] = "/tmp/qelthreads-XXXXXX";
    if (mkdtemp(folder) == nullptr) stress::Die("cannot make a temporary folder");
    const std::string file = std::string(folder) + "/receiver.ini";
    if (!stress::WriteFile(file, stress::Catalogue(kReceivers))) stress::Die("cannot write the catalogue");
    if (qel_Initialize(folder) != 0) stress::Die("load failed");
    const std::uint64_t expected = stress::AskEverything(kApi, kReceivers);

    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < rounds; ++round) {
                if (stress::AskEverything(kApi, kReceivers) != expected) ++wrong;
            }
        });
    }
    go = true;
    for (std::thread& t : threads) t.join();

    qel_Free();
    std::remove(file.c_str());
    rmdir(folder);
    std::printf("%d threads x %d rounds: %d rounds with other answers\n", kThreads, rounds, wrong.load());
    return wrong.load() == 0 ? 0 : 1;
}
