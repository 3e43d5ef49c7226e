// The peer of "qelvan rinex --jobs 1": Debian's librtklib1 reading the
// header of every file of one folder on one thread, through its own
// wildcard expansion of FOLDER/* (one call, its fastest way over many
// files: a call per file would list the folder again and allocate its
// 1,024 path buffers each time). The package ships no header, so the
// function and the station record are declared here as its 2.4.3 release
// publishes them; the observation and navigation records are zeroed
// buffers larger than the release's, which files that end at END OF
// HEADER leave alone. Benchmark only: the tool never links the library.
//
// Usage: qelvan_rinex_peer FOLDER
//   prints the receiver type of the station record the last file left;
//   exits 1 when it holds none
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

extern "C" {
struct gtime_t {
    std::time_t time;  // seconds since 1970
    double sec;        // and the fraction
};
constexpr int kMaxAnt = 64;
struct sta_t {
    char name[kMaxAnt];
    char marker[kMaxAnt];
    char antdes[kMaxAnt];
    char antsno[kMaxAnt];
    char rectype[kMaxAnt];
    char recver[kMaxAnt];
    char recsno[kMaxAnt];
    int antsetup;
    int itrf;
    int deltype;
    double pos[3];
    double del[3];
    double hgt;
};
int readrnxt(const char* file, int rcv, gtime_t ts, gtime_t te, double tint, const char* opt,
             void* obs, void* nav, sta_t* sta);

// The library calls back into its program for progress messages and the
// time span being read; a header pass shows neither.
int showmsg(char*, ...) { return 0; }
void settspan(gtime_t, gtime_t) {}
void settime(gtime_t) {}
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelvan_rinex_peer FOLDER\n");
        return 2;
    }
    // Zero-filled and untouched until written: the release's navigation
    // record is well under this.
    void* obs = std::calloc(1, 4096);
    void* nav = std::calloc(1, std::size_t{64} << 20);
    auto* sta = static_cast<sta_t*>(std::calloc(1, 4096));
    if (obs == nullptr || nav == nullptr || sta == nullptr) return 2;
    const std::string files = std::string(argv[1]) + "/*";
    const gtime_t none{0, 0.0};
    readrnxt(files.c_str(), 0, none, none, 0.0, "", obs, nav, sta);
    std::printf("receiver type '%.*s'\n", kMaxAnt, sta->rectype);
    return sta->rectype[0] != '\0' ? 0 : 1;
}
