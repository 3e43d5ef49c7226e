// The catalogue's costs in one run, with Google Benchmark: qel_Initialize
// against inih's parse of the same file and against reading it, the lookups at both ends of small and large
// catalogues and the enumerator walks; then the ratios against the goals.
// The goals of the load against inih and of its memory are measured by
// qelvan32_rounds (load_rounds.cpp).
//
// Own options (the rest go to Google Benchmark):
//   --qel_figures=FILE  every figure as name<TAB>value lines
//   --qel_summary=FILE  the summary tables as Markdown
//   --qel_dir=DIR       where the generated catalogues go (default: a new
//                       folder under the system's temporary folder, removed
//                       afterwards)
#include "peer.h"
#include "workload.h"

#include "qelvan32.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qelbench;

// 100, 300 and 1000 are the sizes the Windows attach cost is measured at.
const std::vector<int> kLoadSizes = {100, 256, 300, 1000, 1024, 4096, 32768};
const std::vector<int> kLookupSizes = {256, 32768};

std::map<int, Workload> g_workloads;
int g_loaded = -1;  // receivers in the catalogue now loaded, -1 for none known

// Makes sure the catalogue of n receivers is the one loaded.
bool Use(int n) {
    if (g_loaded == n) return true;
    g_loaded = -1;
    if (qel_Initialize(g_workloads.at(n).folder.c_str()) != 0) return false;
    g_loaded = n;
    return true;
}

void Load(benchmark::State& state, int n) {
    const Workload& w = g_workloads.at(n);
    g_loaded = -1;
    for (auto _ : state) {
        const int result = qel_Initialize(w.folder.c_str());
        benchmark::DoNotOptimize(result);
    }
    g_loaded = n;
    state.counters["receivers"] = n;
}

void ReadAndCount(benchmark::State& state, int n) {
    const Workload& w = g_workloads.at(n);
    for (auto _ : state) {
        const std::size_t lines = ReadAndCountLines(w.file);
        benchmark::DoNotOptimize(lines);
    }
}

void Peer(benchmark::State& state, int n, bool numbers) {
    const Workload& w = g_workloads.at(n);
    for (auto _ : state) {
        const std::size_t entries = numbers ? PeerParseNumbers(w.file) : PeerParse(w.file);
        if (entries == 0) {
            state.SkipWithError("inih did not parse the file");
            return;
        }
        benchmark::DoNotOptimize(entries);
    }
}

void RunOneLookup(benchmark::State& state, int n, Lookup kind, Hit hit) {
    if (!Use(n)) {
        state.SkipWithError("the catalogue did not load");
        return;
    }
    const Workload& w = g_workloads.at(n);
    short id = 0;
    const int result = RunLookup(w, kind, hit, &id);
    if (!LookupAnswerIsRight(w, hit, result, id)) {
        state.SkipWithError("wrong answer");
        return;
    }
    for (auto _ : state) {
        const int result = RunLookup(w, kind, hit, &id);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(id);
    }
}

void RunOneWalk(benchmark::State& state, int n, Walk walk) {
    if (!Use(n)) {
        state.SkipWithError("the catalogue did not load");
        return;
    }
    const Workload& w = g_workloads.at(n);
    long entries = 0;
    for (auto _ : state) {
        entries = RunWalk(w, walk);
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

// Keeps what the console shows: the median of repeated runs, or the one run.
class Capture : public benchmark::ConsoleReporter {
public:
    explicit Capture(Results& results)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), results_(results) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            const std::string& name = run.run_name.function_name;
            // Walks are reported per entry passed.
            auto entries = run.counters.find("entries");
            if (entries != run.counters.end() && entries->second.value > 0) ns /= entries->second.value;
            results_.ns[name] = ns;
        }
    }

private:
    Results& results_;
};

// Takes --qel_NAME=VALUE out of argv.
std::string TakeOption(int& argc, char** argv, const char* name) {
    const std::string prefix = std::string("--qel_") + name + "=";
    std::string value;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            value = argv[i] + prefix.size();
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string figures = TakeOption(argc, argv, "figures");
    const std::string summary = TakeOption(argc, argv, "summary");
    std::string root = TakeOption(argc, argv, "dir");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    const bool ownRoot = root.empty();
    if (ownRoot) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root = (fs::temp_directory_path() / ("qelbench-" + std::to_string(stamp))).string();
    }
    Results results;
    results.build = "Linux, native build, portable reader";
    for (int n : kLoadSizes) {
        g_workloads[n] = MakeWorkload(root, n);
        results.fileBytes[n] = g_workloads[n].bytes;
    }
    if (!PeerAvailable()) std::fprintf(stderr, "inih is not installed: no peer in this run\n");

    for (int n : kLoadSizes) {
        const std::string size = std::to_string(n);
        benchmark::RegisterBenchmark(LoadName(n).c_str(), Load, n)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true);
        benchmark::RegisterBenchmark(ReferenceName(n).c_str(), ReadAndCount, n)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true);
        if (PeerAvailable()) {
            for (bool numbers : {false, true}) {
                benchmark::RegisterBenchmark((numbers ? PeerNumbersName(n) : PeerName(n)).c_str(), Peer, n,
                                             numbers)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(5)
                    ->DisplayAggregatesOnly(true);
            }
        }
        if (std::find(kLookupSizes.begin(), kLookupSizes.end(), n) == kLookupSizes.end()) continue;
        for (Lookup kind : kLookups) {
            for (Hit hit : kHits) {
                benchmark::RegisterBenchmark(LookupKey(kind, hit, n).c_str(), RunOneLookup, n, kind, hit)
                    ->Repetitions(3)
                    ->DisplayAggregatesOnly(true);
            }
        }
        for (Walk walk : kWalks) {
            benchmark::RegisterBenchmark(WalkKey(walk, n).c_str(), RunOneWalk, n, walk)
                ->Unit(benchmark::kMicrosecond);
        }
    }

    Capture reporter(results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qel_Free();

    std::vector<int> sizes = kLoadSizes;
    const std::vector<Goal> goals = EvaluateGoals(results, kLookupSizes.front(), 1024, kLoadSizes.back());
    PrintSummary(stdout, results, sizes, goals);
    if (!summary.empty()) {
        if (std::FILE* f = std::fopen(summary.c_str(), "w")) {
            PrintSummary(f, results, sizes, goals);
            std::fclose(f);
        }
    }
    if (!figures.empty() && !WriteFigures(figures, results, goals)) return 1;
    if (ownRoot) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    return 0;
}
