// Deterministic receiver.ini catalogues for the benchmarks and the tests:
// the same seed and count give the same bytes on every target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qelgen {

// The benchmark's catalogue: manufacturers out of 24, old ids only for the
// home maker, two to four rows, most receivers with a BBType. A real
// catalogue's shape: every receiver has an old id, three aliases, three
// rows and all four Blue Book keys, and a manufacturer out of 10.
enum class Shape { Benchmark, RealCatalogue };

struct Options {
    std::uint64_t seed = 1;
    int receivers = 256;  // 0 to 32768
    Shape shape = Shape::Benchmark;  // unless awkward
    // Mixes in what the lookups must get right: ids, old ids and names shared
    // by several receivers, aliases equal to earlier and later names, blank
    // and case variants, names and aliases around the 19/20 and 39/40
    // character cuts, empty and skipped aliases, blank names, and receivers
    // whose manufacturer is not listed. Without it every receiver has its
    // own id, name, aliases and (for the home maker) old id.
    bool awkward = false;
};

// What was written for one receiver, in list order. In an awkward catalogue
// several receivers may share one section (names equal up to ASCII case or
// beyond the 20th character), so these are the values as written, not
// necessarily the ones a load gives.
struct Receiver {
    std::string name;  // its value in [Receivers]
    int id = 255;      // "RxId", 255 when not written
    int oldId = 255;   // "OldRxId", 255 when not written
    bool l2 = true;
    bool enabled = true;
    std::string manufacturer;
    std::vector<std::string> aliases;  // Alias0, Alias1, ... as written
};

struct Catalogue {
    std::string text;  // the whole file
    std::vector<Receiver> receivers;
    std::vector<std::string> manufacturers;  // keys 0, 1, ... of [Manufacturers]
    int homeManufacturerId = 1;
};

Catalogue Generate(const Options& options);

// Writes the bytes to path and dates the file an hour back: Wine parses a
// profile file again on every read while it is younger than about two
// seconds. Returns false when the file cannot be written.
bool WriteFile(const std::string& path, const std::string& text);

}  // namespace qelgen
