// The same figures as catalogue_bench, timed with a plain clock, for the
// builds that have no Google Benchmark (the Windows DLL under Wine).
//
// Usage: qelvan32_timing [--sizes=256,2048] [--build=TEXT] [--figures=FILE]
//                        [--summary=FILE] [--dir=DIR]
// Each load is timed over at least three runs (fewer when one run takes
// more than ten seconds) and reported by its median; each lookup by the
// median of five batches of calls that take about 20 ms each.
#include "peer.h"
#include "plain_clock.h"
#include "workload.h"

#include "qelvan32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qelbench;

// Keeps the compiler from dropping the work whose cost is measured.
volatile long g_sink = 0;

// Nanoseconds of one run of f: the median of repeated runs.
template <class F>
double TimeSlow(F f) {
    std::vector<double> runs;
    double total = 0;
    while (runs.size() < 3 || (runs.size() < 7 && total < 2e9)) {
        const Clock::time_point start = Clock::now();
        f();
        runs.push_back(Since(start));
        total += runs.back();
        if (runs.back() > 1e10) break;  // a single run of ten seconds is enough
    }
    return Median(runs);
}

// Nanoseconds per call of f: batches of calls, each about 20 ms long.
template <class F>
double TimeFast(F f) {
    long batch = 1;
    for (;;) {
        const Clock::time_point start = Clock::now();
        for (long i = 0; i < batch; ++i) f();
        if (Since(start) > 2e7 || batch > (1L << 28)) break;
        batch *= 4;
    }
    std::vector<double> perCall;
    for (int k = 0; k < 5; ++k) {
        const Clock::time_point start = Clock::now();
        for (long i = 0; i < batch; ++i) f();
        perCall.push_back(Since(start) / static_cast<double>(batch));
    }
    return Median(perCall);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes = Sizes(Option(argc, argv, "sizes", "256,2048"));
    if (sizes.empty()) {
        std::fprintf(stderr, "no sizes\n");
        return 2;
    }
    std::string root = Option(argc, argv, "dir", "");
    const bool ownRoot = root.empty();
    if (ownRoot) {
        const auto stamp = Clock::now().time_since_epoch().count();
        root = (fs::temp_directory_path() / ("qeltiming-" + std::to_string(stamp))).string();
    }

    Results results;
    results.build = Option(argc, argv, "build", "plain timing");
    bool right = true;
    for (int n : sizes) {
        const Workload w = MakeWorkload(root, n);
        results.fileBytes[n] = w.bytes;
        std::fprintf(stderr, "%d receivers...\n", n);
        results.ns[ReferenceName(n)] = TimeSlow([&] { g_sink += static_cast<long>(ReadAndCountLines(w.file)); });
        if (PeerAvailable()) {
            results.ns[PeerName(n)] = TimeSlow([&] { g_sink += static_cast<long>(PeerParse(w.file)); });
            results.ns[PeerNumbersName(n)] =
                TimeSlow([&] { g_sink += static_cast<long>(PeerParseNumbers(w.file)); });
        }
        results.ns[LoadName(n)] = TimeSlow([&] { g_sink += qel_Initialize(w.folder.c_str()); });
        if (qel_Initialize(w.folder.c_str()) != 0) {
            std::fprintf(stderr, "the catalogue of %d receivers did not load\n", n);
            return 1;
        }
        for (Lookup kind : kLookups) {
            for (Hit hit : kHits) {
                short id = 0;
                const int result = RunLookup(w, kind, hit, &id);
                if (!LookupAnswerIsRight(w, hit, result, id)) {
                    std::fprintf(stderr, "wrong answer: %s (result %d, id %d)\n",
                                 LookupKey(kind, hit, n).c_str(), result, id);
                    right = false;
                    continue;
                }
                results.ns[LookupKey(kind, hit, n)] = TimeFast([&] { g_sink += RunLookup(w, kind, hit, &id); });
            }
        }
        for (Walk walk : kWalks) {
            const long entries = RunWalk(w, walk);
            if (entries > 0) results.ns[WalkKey(walk, n)] = TimeFast([&] { g_sink += RunWalk(w, walk); }) / entries;
        }
    }
    qel_Free();

    const int small = sizes.front(), large = sizes.back();
    // The per-receiver goal compares with 1024 receivers where that was
    // measured, else with the largest size below the largest.
    int middle = sizes.size() > 1 ? sizes[sizes.size() - 2] : small;
    if (std::find(sizes.begin(), sizes.end(), 1024) != sizes.end() && large > 1024) middle = 1024;
    const std::vector<Goal> goals = EvaluateGoals(results, small, middle, large);
    PrintSummary(stdout, results, sizes, goals);
    const std::string summary = Option(argc, argv, "summary", "");
    if (!summary.empty()) {
        if (std::FILE* f = std::fopen(summary.c_str(), "w")) {
            PrintSummary(f, results, sizes, goals);
            std::fclose(f);
        }
    }
    const std::string figures = Option(argc, argv, "figures", "");
    if (!figures.empty() && !WriteFigures(figures, results, goals)) return 1;
    if (ownRoot) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    return right ? 0 : 1;
}
