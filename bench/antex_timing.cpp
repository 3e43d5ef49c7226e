// How fast "--atx" reads an ANTEX file: one of the IGS's size and shape
// (about 30 MB: receiver antennas of type means, satellites, frequencies
// with azimuth grids), loaded whole, against reading it twice in 128 KB
// blocks as cat does, in the same rounds. Goal: under the two reads (the
// median of the rounds' ratios at most 1; the load's own read of the file
// is half of them).
// Usage: qelvan_antex_timing [--rounds=N] [--summary=FILE]
#include "rinex/antex.h"

#include "plain_clock.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Line(std::string content, const std::string& label) {
    content.resize(60, ' ');
    return content + label + "\n";
}

std::string Values(std::mt19937& random, int count) {
    std::uniform_real_distribution<double> value(-9.99, 9.99);
    std::string text;
    char cell[16];
    for (int k = 0; k < count; ++k) {
        std::snprintf(cell, sizeof cell, "%8.2f", value(random));
        text += cell;
    }
    return text;
}

// An antenna with frequencies, each a NOAZI row and (with azimuths) a row
// every 5 degrees, 19 zenith values a row, as igs20.atx writes them.
std::string Antenna(std::mt19937& random, const std::string& type, const std::string& serial,
                    const std::vector<std::string>& frequencies, bool azimuths) {
    std::string text = Line("", "START OF ANTENNA") + Line(type + serial, "TYPE / SERIAL NO") +
                       Line("ROBOT               Geo++ GmbH          1    01-MAR-15", "METH / BY / # / DATE") +
                       Line(azimuths ? "     5.0" : "     0.0", "DAZI") +
                       Line("     0.0  90.0   5.0", "ZEN1 / ZEN2 / DZEN") +
                       Line("    " + std::to_string(frequencies.size()), "# OF FREQUENCIES");
    for (const std::string& f : frequencies) {
        text += Line("   " + f, "START OF FREQUENCY") + Line("      0.58     -0.36    155.02", "NORTH / EAST / UP");
        text += "   NOAZI" + Values(random, 19) + "\n";
        if (azimuths)
            for (int az = 0; az <= 360; az += 5) {
                char head[16];
                std::snprintf(head, sizeof head, "%8.1f", static_cast<double>(az));
                text += head + Values(random, 19) + "\n";
            }
        text += Line("   " + f, "END OF FREQUENCY");
    }
    return text + Line("", "END OF ANTENNA");
}

std::string AntexFile() {
    std::mt19937 random(20);
    std::string text = Line("     1.4            M", "ANTEX VERSION / SYST") + Line("A", "PCV TYPE / REFANT") +
                       Line("IGS20_2290", "COMMENT") + Line("", "END OF HEADER");
    const std::vector<std::string> gps = {"G01", "G02", "G05"}, all = {"G01", "G02", "G05", "R01", "R02", "E01",
                                                                       "E05", "E06", "E07", "E08", "C01", "C02"};
    for (int i = 0; i < 500; ++i) {  // satellites
        char code[48];
        std::snprintf(code, sizeof code, "G%02d                 G%03d", (i % 32 + 1) % 100, i % 1000);
        text += Antenna(random, "BLOCK IIF           ", code, gps, false);
    }
    for (int i = 0; text.size() < (30u << 20); ++i) {  // receiver antennas with radomes
        std::string type = "ANT" + std::to_string(i);
        type.resize(16, ' ');
        text += Antenna(random, type + (i % 3 ? "NONE" : "LEIT"), "", i % 4 ? gps : all, true);
    }
    return text;
}

// What cat does with the file: read it whole in blocks.
std::size_t ReadLikeCat(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::vector<char> block(128 << 10);
    std::size_t total = 0;
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), f)) > 0;) total += n;
    std::fclose(f);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = std::atoi(qelbench::Option(argc, argv, "rounds", "15").c_str());
    const std::string summary = qelbench::Option(argc, argv, "summary", "");
    const fs::path path = fs::temp_directory_path() / "qelvan_antex_timing.atx";
    const std::string text = AntexFile();
    std::ofstream(path, std::ios::binary) << text;

    std::vector<double> load, cat, ratios;
    std::size_t typeMeans = 0;
    for (int r = 0; r <= rounds; ++r) {  // the first round warms the page cache
        auto start = qelbench::Clock::now();
        qelvan::AntexTable table;
        std::string error;
        if (!table.Load(path.string(), &error)) {
            std::cerr << error << "\n";
            return 1;
        }
        const double l = qelbench::Since(start);
        start = qelbench::Clock::now();
        const std::size_t bytes = ReadLikeCat(path.string()) + ReadLikeCat(path.string());
        const double c = qelbench::Since(start);
        if (bytes != 2 * text.size()) return 1;
        typeMeans = table.TypeMeans();
        if (r == 0) continue;
        load.push_back(l);
        cat.push_back(c);
        ratios.push_back(l / c);
    }
    fs::remove(path);
    char row[512];
    const double ratio = qelbench::Median(ratios);
    std::snprintf(row, sizeof row,
                  "| native: --atx, an ANTEX of %.1f MB (%zu type-mean receiver antennas, 500 satellites), loaded | "
                  "%.2f ms | read twice in 128 KB blocks, as cat does: %.2f ms | ratio %.2f (median of %d rounds; "
                  "goal <= 1) | %s |\n",
                  static_cast<double>(text.size()) / (1 << 20), typeMeans, qelbench::Median(load) / 1e6,
                  qelbench::Median(cat) / 1e6, ratio, rounds, ratio <= 1 ? "met" : "NOT met");
    std::cout << row;
    if (!summary.empty()) std::ofstream(summary, std::ios::app) << row;
    return 0;
}
