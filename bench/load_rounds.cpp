// A load against inih's bare parse, round by round, and the memory a load
// takes in a fresh process, for the benchmark's catalogue and for one of a
// real catalogue's shape. A shared machine's speed drifts between rounds,
// so each round times the parse and then the load back to back, and the
// goal is the median of the rounds' ratios.
//
// Usage: qelvan32_rounds [--rounds=15] [--sizes=1024,32768] [--summary=FILE]
//                        [--figures=FILE] [--dir=DIR]
//        qelvan32_rounds --profile=FOLDER [--seconds=10]
//            loads FOLDER's catalogue again and again, for a profiler
//        qelvan32_rounds --memory=FOLDER
//            one load in this process; prints the growth of its peak and
//            of its resident set, in bytes (what the run starts itself for)
#include "memory.h"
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
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qelbench;

volatile long g_sink = 0;

// Nanoseconds of `times` runs of f.
template <class F>
double Time(int times, const F& f) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < times; ++i) f();
    return Since(start);
}

struct Shape {
    qelgen::Shape shape;
    const char* name;  // for the figures
    const char* what;  // for the tables
};
const Shape kShapes[] = {
    {qelgen::Shape::Benchmark, "benchmark", "the benchmark's file"},
    {qelgen::Shape::RealCatalogue, "real", "a real catalogue's shape"},
};

// The goals: the load against inih's parse (the median ratio), tighter for
// the large file, and a load's peak memory against the file.
double LoadGoal(int receivers) { return receivers >= 32768 ? 0.75 : 1.0; }
constexpr double kMemoryGoal = 2.5;

struct Rounds {
    double loadNs = 0, peerNs = 0;  // medians, per run
    double median = 0, best = 0;    // of the rounds' ratios
};

// Each round runs the parse and then the load `times` times each, enough
// for about 20 ms of parsing, after three of each to warm the caches and
// bring the heap to the size the loads keep it at.
Rounds Measure(const Workload& w, int rounds) {
    for (int k = 0; k < 3; ++k) {
        g_sink += static_cast<long>(PeerParse(w.file)) + qel_Initialize(w.folder.c_str());
    }
    const double once = Time(1, [&] { g_sink += static_cast<long>(PeerParse(w.file)); });
    const int times = std::max(1, static_cast<int>(2e7 / std::max(once, 1.0)));
    std::vector<double> ratios, loads, peers;
    for (int k = 0; k < rounds; ++k) {
        const double peer = Time(times, [&] { g_sink += static_cast<long>(PeerParse(w.file)); });
        const double load = Time(times, [&] { g_sink += qel_Initialize(w.folder.c_str()); });
        peers.push_back(peer / times);
        loads.push_back(load / times);
        ratios.push_back(load / peer);
    }
    Rounds r;
    r.loadNs = Median(loads);
    r.peerNs = Median(peers);
    r.median = Median(ratios);
    r.best = *std::min_element(ratios.begin(), ratios.end());
    return r;
}

// The growth of the peak and of the resident set during one load, in a
// process started for it alone; false when it could not be measured.
bool MeasureMemoryFresh(const Workload& w, std::size_t& peak, std::size_t& resident) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string command = "'" + self.string() + "' --memory='" + w.folder + "'";
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return false;
    unsigned long long p = 0, r = 0;
    const bool read = std::fscanf(child, "%llu %llu", &p, &r) == 2;
    const int status = pclose(child);
    if (!read || status != 0) return false;
    peak = static_cast<std::size_t>(p);
    resident = static_cast<std::size_t>(r);
    return true;
}

int MemoryChild(const std::string& folder) {
    const MemorySample before = SampleMemory();
    const bool reset = ResetPeakMemory();
    const int loaded = qel_Initialize(folder.c_str());
    const MemorySample after = SampleMemory();
    if (loaded != 0 || !reset || !before.ok || !after.ok) return 1;
    std::printf("%zu %zu\n", after.peak > before.resident ? after.peak - before.resident : 0,
                after.resident > before.resident ? after.resident - before.resident : 0);
    qel_Free();
    return 0;
}

int Profile(const std::string& folder, double seconds) {
    const Clock::time_point start = Clock::now();
    long loads = 0;
    while (Since(start) < seconds * 1e9) {
        if (qel_Initialize(folder.c_str()) != 0) return 1;
        ++loads;
    }
    std::printf("%ld loads in %.1f s\n", loads, seconds);
    qel_Free();
    return 0;
}

struct Row {
    const Shape* shape;
    int receivers;
    std::size_t bytes;
    Rounds rounds;
    bool memory = false;
    std::size_t peak = 0, resident = 0;
};

void Print(std::FILE* out, const std::vector<Row>& rows, int rounds) {
    std::fprintf(out,
                 "\n### Load against inih's bare parse, round by round (native)\n\n"
                 "Each of %d rounds timed inih's parse and then the load back to back; the ratio "
                 "is the median of the rounds' ratios.\n\n",
                 rounds);
    std::fprintf(out,
                 "| file | receivers | size | qel_Initialize | inih | median ratio | best round |\n"
                 "|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        std::fprintf(out, "| %s | %d | %.1f KB | %.2f ms | %.2f ms | %.2f | %.2f |\n", r.shape->what,
                     r.receivers, r.bytes / 1024.0, r.rounds.loadNs / 1e6, r.rounds.peerNs / 1e6,
                     r.rounds.median, r.rounds.best);
    }
    std::fprintf(out,
                 "\n| file | receivers | size | peak growth | against the file | resident after "
                 "|\n|---|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        if (!r.memory) continue;
        std::fprintf(out, "| %s | %d | %.1f MB | %.1f MB | %.2f | %.1f MB |\n", r.shape->what,
                     r.receivers, r.bytes / 1048576.0, r.peak / 1048576.0,
                     static_cast<double>(r.peak) / r.bytes, r.resident / 1048576.0);
    }
    std::fprintf(out, "\n| goal | ratio | limit | |\n|---|---:|---:|---|\n");
    for (const Row& r : rows) {
        const double goal = LoadGoal(r.receivers);
        std::fprintf(out, "| load of %d against inih's bare parse, %s | %.2f | %.2f | %s |\n",
                     r.receivers, r.shape->what, r.rounds.median, goal,
                     r.rounds.median <= goal ? "PASS" : "FAIL");
    }
    for (const Row& r : rows) {
        if (!r.memory) continue;
        const double ratio = static_cast<double>(r.peak) / r.bytes;
        std::fprintf(out, "| peak memory of a load of %d against the file, %s | %.2f | %.1f | %s |\n",
                     r.receivers, r.shape->what, ratio, kMemoryGoal, ratio <= kMemoryGoal ? "PASS" : "FAIL");
    }
    std::fflush(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string memory = Option(argc, argv, "memory", "");
    if (!memory.empty()) return MemoryChild(memory);
    const std::string profile = Option(argc, argv, "profile", "");
    if (!profile.empty()) return Profile(profile, std::atof(Option(argc, argv, "seconds", "10").c_str()));

    if (!PeerAvailable()) {
        std::fprintf(stderr, "inih is not installed: nothing to compare with\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(Option(argc, argv, "rounds", "15").c_str()));
    const std::vector<int> sizes = Sizes(Option(argc, argv, "sizes", "1024,32768"));
    if (sizes.empty()) return 2;
    std::string root = Option(argc, argv, "dir", "");
    const bool ownRoot = root.empty();
    if (ownRoot) {
        const auto stamp = Clock::now().time_since_epoch().count();
        root = (fs::temp_directory_path() / ("qelrounds-" + std::to_string(stamp))).string();
    }

    // Every file first, so that each is measured in a process whose heap
    // the generator has already grown and left.
    std::vector<std::pair<const Shape*, Workload>> workloads;
    for (const Shape& shape : kShapes) {
        for (int n : sizes) workloads.emplace_back(&shape, MakeWorkload(root, n, shape.shape));
    }
    std::vector<Row> rows;
    for (const auto& [shape, w] : workloads) {
        std::fprintf(stderr, "%s, %d receivers...\n", shape->what, w.receivers);
        Row row{shape, w.receivers, w.bytes, Measure(w, rounds)};
        qel_Free();
        if (w.receivers == sizes.back()) row.memory = MeasureMemoryFresh(w, row.peak, row.resident);
        rows.push_back(row);
    }

    Print(stdout, rows, rounds);
    const std::string summary = Option(argc, argv, "summary", "");
    if (!summary.empty()) {
        if (std::FILE* f = std::fopen(summary.c_str(), "w")) {
            Print(f, rows, rounds);
            std::fclose(f);
        }
    }
    const std::string figures = Option(argc, argv, "figures", "");
    if (!figures.empty()) {
        std::FILE* f = std::fopen(figures.c_str(), "w");
        if (f == nullptr) return 1;
        for (const Row& r : rows) {
            std::fprintf(f, "rounds/%s/%d\t%.1f\t%.1f\t%.3f\t%.3f\n", r.shape->name, r.receivers,
                         r.rounds.loadNs, r.rounds.peerNs, r.rounds.median, r.rounds.best);
            if (r.memory) {
                std::fprintf(f, "memory/%s/%d\t%zu\t%zu\t%zu\n", r.shape->name, r.receivers, r.bytes,
                             r.peak, r.resident);
            }
        }
        if (std::fclose(f) != 0) return 1;
    }
    if (ownRoot) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    return 0;
}
