// The catalogue both stress programs load, and the answers that identify a
// loaded catalogue: a digest of every record every query returns.
#pragma once

#include "qelvan32.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace stress {

constexpr int kManufacturers = 6;

inline std::string Name(int i) { return "Model" + std::to_string(1000 + i); }
inline std::string AliasText(int i, int a) { return "Rx " + std::to_string(i) + " alias " + std::to_string(a); }
inline std::string Maker(int m) { return std::string("Maker") + static_cast<char>('A' + m); }
inline short Id(int i) { return static_cast<short>(100 + i); }

// receivers receivers with 0 to 3 aliases, parameters, a row or two and
// Blue Book keys; a few disabled; manufacturers A to F, B the home one.
inline std::string Catalogue(int receivers) {
    std::string ini = "[Receivers]\n";
    for (int i = 0; i < receivers; ++i) ini += std::to_string(i) + "=" + Name(i) + "\n";
    for (int i = 0; i < receivers; ++i) {
        ini += "[" + Name(i) + "]\nRxId=" + std::to_string(Id(i)) + "\nOldRxId=" + std::to_string(i / 2) +
               "\nManufacturer=" + Maker(i % (kManufacturers + 1)) +  // one in seven matches none
               "\nL2=" + (i % 2 ? "No" : "Yes") + "\nEnabled=" + (i % 5 == 4 ? "No" : "Yes") +
               "\nParms=0.1;0.2;0.3;0.4;" + std::to_string(i % 3) + "\nAliasN=" + std::to_string(i % 4) + "\n";
        for (int a = 0; a < i % 4; ++a) ini += "Alias" + std::to_string(a) + "=" + AliasText(i, a) + "\n";
        if (i % 3 == 0) ini += "Parms2=1;2;3;4\nBBNGSCode=N" + std::to_string(i % 100) + "\n";
    }
    ini += "[Unknown]\nParms9=9;9;9;9\n[Manufacturers]\nCorvane=1\n";
    for (int m = 0; m < kManufacturers; ++m) ini += std::to_string(m) + "=" + Maker(m) + "\n";
    return ini;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// FNV-1a over bytes, to compare whole sets of answers cheaply.
struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void Add(int v) { Add(&v, sizeof v); }
};

// The exported functions, however the program reached them.
struct Api {
    decltype(&qel_GetNextReceiverEntry) GetNextReceiverEntry;
    decltype(&qel_GetNextAliasEntry) GetNextAliasEntry;
    decltype(&qel_GetNextManufacturerEntry) GetNextManufacturerEntry;
    decltype(&qel_GetReceiverEntryById) GetReceiverEntryById;
    decltype(&qel_GetReceiverEntryByName) GetReceiverEntryByName;
    decltype(&qel_GetReceiverEntryByNameOrAlias) GetReceiverEntryByNameOrAlias;
    decltype(&qel_GetReceiverEntryByOldCVRId) GetReceiverEntryByOldCVRId;
    decltype(&qel_GetManufacturerEntryByName) GetManufacturerEntryByName;
    decltype(&qel_GetManufacturerEntryById) GetManufacturerEntryById;
    decltype(&qel_GetNextCVRReceiverEntry) GetNextCVRReceiverEntry;
    decltype(&qel_GetBlueBookEntryById) GetBlueBookEntryById;
    decltype(&qel_GetExtendedObsParms) GetExtendedObsParms;
    decltype(&qel_Initialize) Initialize;
    decltype(&qel_Free) Free;
};

// Every query over a catalogue of `receivers` receivers, each answer (code
// and record) folded into the digest. The same catalogue always gives the
// same digest.
inline std::uint64_t AskEverything(const Api& api, int receivers) {
    Digest d;
    ReceiverEntry r{};
    AliasEntry a{};
    ManufacturerEntry m{};
    BlueBookEntry b{};
    ExtendedObsParms x{};
    for (int includeDisabled = 0; includeDisabled < 2; ++includeDisabled) {
        QelCursor cursor = nullptr;
        while (api.GetNextReceiverEntry(&cursor, &r, includeDisabled) == QEL_FOUND) d.Add(&r, sizeof r);
        while (api.GetNextCVRReceiverEntry(&cursor, &r, includeDisabled) == QEL_FOUND) d.Add(&r, sizeof r);
    }
    QelCursor cursor = nullptr;
    while (api.GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) d.Add(&m, sizeof m);
    for (int mi = 0; mi <= kManufacturers; ++mi) {
        d.Add(api.GetManufacturerEntryByName(Maker(mi).c_str(), &m));
        d.Add(api.GetManufacturerEntryById(static_cast<short>(mi), &m));
        d.Add(&m, sizeof m);
    }
    for (int i = 0; i <= receivers; ++i) {  // one past the end finds nothing
        d.Add(api.GetReceiverEntryById(Id(i), &r));
        d.Add(api.GetReceiverEntryByName(Name(i).c_str(), &r));
        d.Add(api.GetReceiverEntryByNameOrAlias(AliasText(i, i % 4 ? i % 4 - 1 : 0).c_str(), &r));
        d.Add(api.GetReceiverEntryByOldCVRId(static_cast<short>(i / 2), i % 2 == 0, &r));
        d.Add(&r, sizeof r);
        d.Add(api.GetBlueBookEntryById(Id(i), &b));
        d.Add(&b, sizeof b);
        d.Add(api.GetExtendedObsParms(Id(i), &x));
        d.Add(&x, sizeof x);
        cursor = nullptr;
        while (api.GetNextAliasEntry(Id(i), &cursor, &a) == QEL_FOUND) d.Add(&a, sizeof a);
    }
    return d.h;
}

[[noreturn]] inline void Die(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

}  // namespace stress
