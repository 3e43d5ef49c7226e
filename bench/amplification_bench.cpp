// Files that say more than they hold, against plain catalogues of the same
// size: load time and peak memory as ratios, with Google Benchmark. Each
// amplifying file names one section from many list entries, or claims
// many aliases it does not have; its plain twin lists distinct receivers,
// each with a few aliases, and is padded to the same size in bytes.
//
//   qelvan32_amplification_bench [--qel_dir=DIR] [Google Benchmark options]
//
// Goals: the file of 4,000 entries naming one section with 4,000 aliases
// (88 to 125 KB, as its lines are written) loads in under 50 ms and 32 MB; any file of about 1 MB in under
// a second and within a bounded multiple of its size (here: 64 times).
#include "memory.h"

#include "qelvan32.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qelbench;

struct File {
    std::string name, folder;
    std::size_t bytes = 0;
    std::size_t peak = 0;  // load's peak memory above what was resident
    double ms = 0;         // median load time
};

std::vector<File> g_files;

// n list entries, all naming one section with aliases alias keys.
std::string OneSection(int entries, int aliases) {
    std::string ini = "[Receivers]\n";
    for (int n = 0; n < entries; ++n) ini += std::to_string(n) + "=Model12A\n";
    ini += "[Model12A]\nRxId=12\nManufacturer=MakerA\nAliasN=" + std::to_string(aliases) + "\n";
    for (int a = 0; a < aliases; ++a) ini += "Alias" + std::to_string(a) + "=Alt" + std::to_string(a) + "\n";
    return ini + "[Manufacturers]\n0=MakerA\n";
}

// sections receivers, each in its own section saying AliasN=32767 with no
// alias key.
std::string EmptyAliasCounts(int sections) {
    std::string ini = "[Receivers]\n", body;
    for (int n = 0; n < sections; ++n) {
        ini += std::to_string(n) + "=Model" + std::to_string(n) + "\n";
        body += "[Model" + std::to_string(n) + "]\nRxId=" + std::to_string(n) + "\nAliasN=32767\n";
    }
    return ini + body + "[Manufacturers]\n0=MakerA\n";
}

// Distinct receivers with three aliases each, padded with a comment to
// exactly bytes bytes.
std::string Plain(std::size_t bytes) {
    std::string list = "[Receivers]\n", body;
    const std::string tail = "[Manufacturers]\n0=MakerA\n";
    for (int n = 0; n < 32768; ++n) {
        const std::string name = "Model" + std::to_string(n);
        std::string entry = std::to_string(n) + "=" + name + "\n";
        std::string section = "[" + name + "]\nRxId=" + std::to_string(n % 30000) +
                              "\nManufacturer=MakerA\nAliasN=3\nAlias0=" + name + "a\nAlias1=" +
                              name + "b\nAlias2=" + name + "c\n";
        if (list.size() + body.size() + entry.size() + section.size() + tail.size() + 4 > bytes) break;
        list += entry;
        body += section;
    }
    std::string ini = list + body + tail;
    if (ini.size() < bytes) ini += ";" + std::string(bytes - ini.size() - 2, 'x') + "\n";
    return ini;
}

void Add(const fs::path& root, const std::string& name, const std::string& ini) {
    File f;
    f.name = name;
    f.folder = (root / name).string();
    fs::create_directories(f.folder);
    std::ofstream(root / name / "receiver.ini", std::ios::binary) << ini;
    f.bytes = ini.size();
    g_files.push_back(f);
}

void Load(benchmark::State& state, std::size_t i) {
    for (auto _ : state) benchmark::DoNotOptimize(qel_Initialize(g_files[i].folder.c_str()));
}

// In a child process of its own, so that no earlier load has grown the
// heap already: the peak resident memory of one load above what was
// resident before it.
void MeasurePeak(File& f) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        qel_Free();
        const MemorySample before = SampleMemory();
        std::size_t peak = 0;
        if (ResetPeakMemory() && qel_Initialize(f.folder.c_str()) == 0) {
            const MemorySample after = SampleMemory();
            if (before.ok && after.ok && after.peak > before.resident) peak = after.peak - before.resident;
        }
        if (write(fds[1], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::size_t peak = 0;
    if (child > 0 && read(fds[0], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak)) f.peak = peak;
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
}

class Capture : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            for (File& f : g_files) {
                if ("amplification/" + f.name == run.run_name.function_name)
                    f.ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            }
        }
    }
};

const File& Named(const std::string& name) {
    for (const File& f : g_files)
        if (f.name == name) return f;
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--qel_dir=", 10) == 0) {
            root = argv[i] + 10;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    const bool ownRoot = root.empty();
    if (ownRoot) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root = (fs::temp_directory_path() / ("qelamp-" + std::to_string(stamp))).string();
    }

    // The pairs: an amplifying file and a plain one of its size.
    const std::string shared = OneSection(4000, 4000);
    const std::string limit = OneSection(32768, 32767);
    const std::string counts = EmptyAliasCounts(20000);
    Add(root, "shared-4000", shared);
    Add(root, "plain-4000", Plain(shared.size()));
    Add(root, "shared-limit", limit);
    Add(root, "plain-limit", Plain(limit.size()));
    Add(root, "alias-counts", counts);
    Add(root, "plain-counts", Plain(counts.size()));

    for (File& f : g_files) MeasurePeak(f);
    for (std::size_t i = 0; i < g_files.size(); ++i) {
        benchmark::RegisterBenchmark(("amplification/" + g_files[i].name).c_str(), Load, i)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->DisplayAggregatesOnly(true);
    }
    Capture capture;
    benchmark::RunSpecifiedBenchmarks(&capture);
    benchmark::Shutdown();

    std::printf("\n| File | Bytes | Load ms | Peak MB | Time / plain | Memory / plain | Memory / size |\n"
                "|---|---|---|---|---|---|---|\n");
    bool met = true;
    const char* const pairs[][2] = {{"shared-4000", "plain-4000"},
                                    {"shared-limit", "plain-limit"},
                                    {"alias-counts", "plain-counts"}};
    for (const auto& pair : pairs) {
        const File& a = Named(pair[0]);
        const File& p = Named(pair[1]);
        for (const File* f : {&a, &p}) {
            std::printf("| %s | %zu | %.2f | %.1f | %.2f | %.2f | %.1f |\n", f->name.c_str(), f->bytes,
                        f->ms, f->peak / 1048576.0, f->ms / p.ms,
                        p.peak ? static_cast<double>(f->peak) / p.peak : 0.0,
                        static_cast<double>(f->peak) / f->bytes);
        }
        if (a.ms >= 1000 || a.peak > 64 * std::max<std::size_t>(a.bytes, 1 << 20)) met = false;
    }
    const File& small = Named("shared-4000");
    const bool smallMet = small.ms < 50 && small.peak < (32u << 20);
    std::printf("\nGoals: 4,000 entries naming one section of 4,000 aliases under 50 ms and 32 MB: %s; every file under 1 s and "
                "64 times its size (or of 1 MB): %s\n",
                smallMet ? "met" : "NOT MET", met ? "met" : "NOT MET");
    if (ownRoot) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    return smallMet && met ? 0 : 1;
}
