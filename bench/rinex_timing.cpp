// How fast "qelvan rinex" reads headers: a folder of 10,000 generated
// observation headers (every fifth one gzip-compressed), each read up to
// END OF HEADER, against opening each file and reading its first 8 KB, in
// the same run. Goal: at most 2 times the reference per file.
// With --tree, writes instead an archive of N headers for timing the whole
// "qelvan rinex" command (scripts/bench.sh): station folders of daily files,
// one in five gzip, one in seven naming one of 50 types the catalogue
// lacks, the others the catalogue's receiver names in turn; with --sitelogs,
// also a site log for each of its stations; with --days, as archives lay
// them out: 400 files a station in station/year/day folders of one to
// three files each. With --fix-tree, writes a
// folder of N headers that "qelvan rinex --fix" mends: each names a
// catalogue's receiver in lower case (all of them gzip with --gzip).
// Usage: qelvan_rinex_timing [--files=N] [--build=NAME] [--summary=FILE]
//        qelvan_rinex_timing --tree=DIR --catalogue=INI [--files=N] [--sitelogs=DIR] [--days]
//        qelvan_rinex_timing --fix-tree=DIR --catalogue=INI [--files=N] [--gzip]
#include "rinex/header_input.h"
#include "rinex_fixture.h"
#include "rinex/rinex_header.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using rinexfixture::Gzip;
using rinexfixture::Line;
using rinexfixture::Pad;

// A RINEX 3 header of typical size (about 3 KB) naming type, then some data.
std::string Header(int n, const std::string& type, const std::string& marker = "") {
    std::string h = Line("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE");
    h += Line("gen 1.0             bench               20240101 000000 UTC", "PGM / RUN BY / DATE");
    for (int i = 0; i < 8; ++i) h += Line("generated header for the benchmark, comment " + std::to_string(i), "COMMENT");
    h += Line(marker.empty() ? "S" + std::to_string(n) : marker, "MARKER NAME");
    h += Line("1234M001", "MARKER NUMBER");
    h += Line("OBSERVER            AGENCY", "OBSERVER / AGENCY");
    h += Line(Pad(std::to_string(n), 20) + Pad(type, 20) + "1.0", "REC # / TYPE / VERS");
    h += Line("123                 ANT1            NONE", "ANT # / TYPE");
    h += Line("  3778220.0990   698635.2250  5074054.0270", "APPROX POSITION XYZ");
    h += Line("        0.0520        0.0000        0.0000", "ANTENNA: DELTA H/E/N");
    for (int i = 0; i < 12; ++i)
        h += Line("G   22 C1C L1C D1C S1C C1W S1W C2W L2W D2W S2W C2L L2L D2L", "SYS / # / OBS TYPES");
    h += Line("    30.000", "INTERVAL");
    h += Line("  2024     1     1     0     0    0.0000000     GPS", "TIME OF FIRST OBS");
    h += Line("", "END OF HEADER");
    for (int i = 0; i < 200; ++i) h += "> 2024 01 01 00 00  0.0000000  0 30\nG01  20000000.000 7  105000000.000 7\n";
    return h;
}

std::string Header(int n) { return Header(n, n % 3 ? "Model12A" : "Model B200"); }

// The receiver names of a catalogue: its section names but the two lists.
std::vector<std::string> ReceiverNames(const std::string& ini) {
    std::ifstream in(ini, std::ios::binary);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 3 || line.front() != '[' || line.back() != ']') continue;
        const std::string name = line.substr(1, line.size() - 2);
        if (name != "Manufacturers" && name != "Receivers" && name.size() <= 20) names.push_back(name);
    }
    return names;
}

// The receiver of a tree's file i.
std::string TreeType(int i, const std::vector<std::string>& names) {
    return i % 7 == 3 ? "Lacking Type " + std::to_string(i % 50) : names[static_cast<std::size_t>(i) % names.size()];
}

// A site log of station with one receiver and one antenna since 2020,
// the antenna the headers name.
std::string SiteLog(const std::string& station, const std::string& type) {
    return "     " + station + " Site Information Form (site log)\n\n"
           "1.   Site Identification of the GNSS Monument\n\n"
           "     Site Name                : generated\n"
           "     Four Character ID        : " + station + "\n\n"
           "3.   GNSS Receiver Information\n\n"
           "3.1  Receiver Type            : " + type + "\n"
           "     Serial Number            : 1\n"
           "     Firmware Version         : 1.0\n"
           "     Date Installed           : 2020-01-01T00:00Z\n"
           "     Date Removed             : (CCYY-MM-DDThh:mmZ)\n\n"
           "4.   GNSS Antenna Information\n\n"
           "4.1  Antenna Type             : ANT1            NONE\n"
           "     Serial Number            : 123\n"
           "     Antenna Radome Type      : NONE\n"
           "     Date Installed           : 2020-01-01T00:00Z\n"
           "     Date Removed             : (CCYY-MM-DDThh:mmZ)\n\n"
           "5.   Surveyed Local Ties\n";
}

// Where file j of a station goes with --days: the days hold one, two and
// three files in turn, 100 days a year.
std::string DayFolder(int j, int* slot) {
    const int cycle = j / 6, r = j % 6;  // three days hold six files
    const int day = cycle * 3 + (r == 0 ? 0 : r < 3 ? 1 : 2);
    *slot = r == 0 ? 0 : r < 3 ? r - 1 : r - 3;
    char folder[16];
    std::snprintf(folder, sizeof folder, "%d/%03d", 2023 + day / 100, day % 100 + 1);
    return folder;
}

int WriteTree(const fs::path& dir, int count, const std::string& catalogue, const std::string& siteLogs, bool days) {
    const std::vector<std::string> names = ReceiverNames(catalogue);
    if (names.empty()) {
        std::cerr << "no receiver names in " << catalogue << "\n";
        return 2;
    }
    const int perStation = days ? 400 : 100;  // files a station
    std::map<std::string, std::string> stations;  // each station, its first file's type
    for (int i = 0; i < count; ++i) {
        const int station = i / perStation, j = i % perStation;
        const std::string type = TreeType(i, names);
        fs::path folder = dir / ("station" + std::to_string(station));
        int slot = 0;
        if (days) folder /= DayFolder(j, &slot);
        char name[32];
        std::snprintf(name, sizeof name, "s%03d%03d%d.24o%s", station, days ? j : j + 1, slot, i % 5 == 0 ? ".gz" : "");
        fs::create_directories(folder);
        char marker[16];
        std::snprintf(marker, sizeof marker, "S%03d", station % 1000);  // a four-character station id
        const std::string text = Header(i, type, marker);
        std::ofstream(folder / name, std::ios::binary) << (i % 5 == 0 ? Gzip(text) : text);
        stations.emplace(marker, type);
    }
    if (siteLogs.empty()) return 0;
    fs::create_directories(siteLogs);
    for (const auto& [station, type] : stations)
        std::ofstream(fs::path(siteLogs) / (station + "_20200101.log"), std::ios::binary) << SiteLog(station, type);
    return 0;
}

// Headers each naming one of the catalogue's receivers in lower case, a
// spelling the catalogue finds and --fix writes as the catalogue does.
int WriteFixTree(const fs::path& dir, int count, const std::string& catalogue, bool gzip) {
    std::vector<std::string> names;
    for (const std::string& name : ReceiverNames(catalogue)) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower != name) names.push_back(lower);
    }
    if (names.empty()) {
        std::cerr << "no receiver names in " << catalogue << "\n";
        return 2;
    }
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.24o%s", i, gzip ? ".gz" : "");
        const std::string text = Header(i, names[static_cast<std::size_t>(i) % names.size()]);
        std::ofstream(dir / name, std::ios::binary) << (gzip ? Gzip(text) : text);
    }
    return 0;
}

double OpenAndRead8K(const std::vector<std::string>& files) {
    static char buffer[8192];
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (const std::string& f : files) {
        std::FILE* file = std::fopen(f.c_str(), "rb");
        if (!file) continue;
        bytes += std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    if (bytes == 0) std::cerr << "nothing read\n";
    return s;
}

double ReadHeaders(const std::vector<std::string>& files, int* ok) {
    *ok = 0;
    const auto start = Clock::now();
    for (const std::string& f : files) {
        std::string error;
        auto source = qelvan::OpenDecompressed(f, &error);
        if (source && qelvan::ReadRinexHeader(*source).ok) ++*ok;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int count = 10000;
    std::string summary, build = "native", tree, catalogue, siteLogs, fixTree;
    bool gzip = false, days = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--days") == 0) days = true;
        if (std::strncmp(argv[i], "--tree=", 7) == 0) tree = argv[i] + 7;
        if (std::strncmp(argv[i], "--fix-tree=", 11) == 0) fixTree = argv[i] + 11;
        if (std::strncmp(argv[i], "--sitelogs=", 11) == 0) siteLogs = argv[i] + 11;
        if (std::strcmp(argv[i], "--gzip") == 0) gzip = true;
        if (std::strncmp(argv[i], "--catalogue=", 12) == 0) catalogue = argv[i] + 12;
        if (std::strncmp(argv[i], "--files=", 8) == 0) count = std::atoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--summary=", 10) == 0) summary = argv[i] + 10;
        else if (std::strncmp(argv[i], "--build=", 8) == 0) build = argv[i] + 8;
    }
    if (!tree.empty()) return WriteTree(tree, count, catalogue, siteLogs, days);
    if (!fixTree.empty()) return WriteFixTree(fixTree, count, catalogue, gzip);
    const fs::path dir = fs::temp_directory_path() / ("qelvan-rinex-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const bool gz = i % 5 == 0;
        const fs::path p = dir / ("s" + std::to_string(i) + (gz ? ".24o.gz" : ".24o"));
        std::ofstream(p, std::ios::binary) << (gz ? Gzip(Header(i)) : Header(i));
        files.push_back(p.string());
    }
    // Warm the cache, then take the best of three rounds of each.
    OpenAndRead8K(files);
    double reference = 1e9, headers = 1e9;
    int ok = 0;
    for (int round = 0; round < 3; ++round) {
        reference = std::min(reference, OpenAndRead8K(files));
        headers = std::min(headers, ReadHeaders(files, &ok));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);

    const double ratio = headers / reference;
    char text[512];
    std::snprintf(text, sizeof text,
                  "| %s: RINEX headers (%d files, 1 in 5 gzip) | %.1f us/file | open + read 8 KB: %.1f us/file "
                  "| ratio %.2f (goal <= 2) | %s |\n",
                  build.c_str(), count, headers / count * 1e6, reference / count * 1e6, ratio,
                  ok == count && ratio <= 2 ? "met" : "NOT met");
    std::cout << text;
    if (ok != count) std::cout << "only " << ok << " of " << count << " headers read\n";
    if (!summary.empty()) std::ofstream(summary, std::ios::app) << text;
    return ok == count && ratio <= 2 ? 0 : 1;
}
