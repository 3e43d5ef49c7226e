// Node allocation failing at every point of a load over a catalogue of 30
// receivers with aliases and 5 manufacturers. A receiver or manufacturer
// node that cannot be had ends its list there, an alias that cannot be had
// is left out, and every query then answers from what was kept: each kept
// receiver is found by id, name and alias, nothing that was dropped is
// found, and every walk ends.
#include "catalogue/records.h"
#include "support/library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qeltest::TempDir;

constexpr int kReceivers = 30;
constexpr int kManufacturers = 5;
constexpr short kHome = 1;

struct Alias {
    std::string text;
    short index;
};

struct Receiver {
    std::string name;
    short id, oldId;
    int manufacturer;  // index into the manufacturer list
    bool enabled, l2;
    int aliasKeys;               // AliasN
    int gap;                     // the alias key that starts with ".", or -1
    std::vector<Alias> aliases;  // as stored: the gap left out
};

std::string MakerName(int m) { return std::string("Maker") + static_cast<char>('A' + m); }

// The catalogue the file describes, and the file.
std::vector<Receiver> Catalogue() {
    std::vector<Receiver> out;
    for (int i = 0; i < kReceivers; ++i) {
        Receiver r;
        r.name = "Model" + std::to_string(100 + i);
        r.id = static_cast<short>(200 + i);
        r.oldId = static_cast<short>(i / 2);  // pairs share an old id, one with L2
        r.manufacturer = i % kManufacturers;
        r.enabled = i % 6 != 5;
        r.l2 = i % 2 == 0;
        r.aliasKeys = i % 4;
        r.gap = i % 7 == 3 ? 1 : -1;
        for (int a = 0; a < r.aliasKeys; ++a) {
            if (a != r.gap) r.aliases.push_back({r.name + "-alias" + std::to_string(a), static_cast<short>(a)});
        }
        out.push_back(r);
    }
    return out;
}

std::string File(const std::vector<Receiver>& receivers) {
    std::string ini = "[Receivers]\n";
    for (std::size_t i = 0; i < receivers.size(); ++i)
        ini += std::to_string(i) + "=" + receivers[i].name + "\n";
    for (const Receiver& r : receivers) {
        ini += "[" + r.name + "]\nRxId=" + std::to_string(r.id) + "\nOldRxId=" + std::to_string(r.oldId) +
               "\nManufacturer=" + MakerName(r.manufacturer) + "\nEnabled=" + (r.enabled ? "yes" : "no") +
               "\nL2=" + (r.l2 ? "Yes" : "No") + "\nAliasN=" + std::to_string(r.aliasKeys) + "\n";
        for (int a = 0; a < r.aliasKeys; ++a) {
            ini += "Alias" + std::to_string(a) + "=" +
                   (a == r.gap ? ".skipped" : r.name + "-alias" + std::to_string(a)) + "\n";
        }
    }
    ini += "[Manufacturers]\nCorvane=" + std::to_string(kHome) + "\n";
    for (int m = 0; m < kManufacturers; ++m) ini += std::to_string(m) + "=" + MakerName(m) + "\n";
    return ini;
}

// What a load keeps when the nth node allocation fails (0: none fails).
// Nodes are made in this order: the receivers, then the aliases receiver
// by receiver, then the manufacturers.
struct Kept {
    std::vector<Receiver> receivers;
    int manufacturers = kManufacturers;
    long allocations = 0;  // node allocations the load makes, the failed one included
};

Kept Expected(const std::vector<Receiver>& all, long nth) {
    Kept kept;
    long made = 0;
    auto fails = [&] { return ++made == nth; };
    for (const Receiver& r : all) {
        if (fails()) break;
        kept.receivers.push_back(r);
        kept.receivers.back().aliases.clear();
    }
    for (std::size_t i = 0; i < kept.receivers.size(); ++i) {
        for (const Alias& a : all[i].aliases) {
            if (!fails()) kept.receivers[i].aliases.push_back(a);
        }
    }
    for (int m = 0; m < kManufacturers; ++m) {
        if (fails()) {
            kept.manufacturers = m;
            break;
        }
    }
    kept.allocations = made;
    return kept;
}

class AllocationFailureTest : public ::testing::Test {
protected:
    void TearDown() override {
        qel::SetNodeAllocationFailure(0);
        qel_Free();
    }
};

// Every answer of the library against what the load should have kept.
void ExpectCatalogue(const std::vector<Receiver>& all, const Kept& kept) {
    const auto linked = [&](const Receiver& r) {
        return static_cast<short>(r.manufacturer < kept.manufacturers ? r.manufacturer : 0);
    };

    // The walks end, and hold exactly what was kept.
    std::vector<std::string> names;
    QelCursor cursor = nullptr;
    ReceiverEntry e{};
    while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
        ASSERT_LE(names.size(), all.size());
        names.push_back(e.name);
    }
    std::vector<std::string> want;
    for (const Receiver& r : kept.receivers) want.push_back(r.name);
    EXPECT_EQ(names, want);

    int home = 0;
    for (const Receiver& r : kept.receivers) home += linked(r) == kHome;
    int cvr = 0;
    while (qel_GetNextCVRReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
        ASSERT_LE(cvr, kReceivers);
        ++cvr;
    }
    EXPECT_EQ(cvr, home);

    std::vector<std::string> makers;
    ManufacturerEntry m{};
    while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) {
        ASSERT_LE(makers.size(), static_cast<std::size_t>(kManufacturers));
        makers.push_back(m.name);
    }
    std::vector<std::string> wantMakers;
    for (int i = 0; i < kept.manufacturers; ++i) wantMakers.push_back(MakerName(i));
    EXPECT_EQ(makers, wantMakers);
    for (int i = 0; i < kManufacturers; ++i) {
        const int expected = i < kept.manufacturers ? QEL_FOUND : QEL_NOT_FOUND;
        EXPECT_EQ(qel_GetManufacturerEntryById(static_cast<short>(i), &m), expected) << MakerName(i);
        EXPECT_EQ(qel_GetManufacturerEntryByName(MakerName(i).c_str(), &m), expected) << MakerName(i);
    }

    // Kept receivers are found every way, with their surviving aliases;
    // dropped ones and dropped aliases are found no way.
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Receiver& r = all[i];
        SCOPED_TRACE(r.name);
        const bool isKept = i < kept.receivers.size();
        const int found = !isKept ? QEL_NOT_FOUND : r.enabled ? QEL_FOUND : QEL_DISABLED;
        EXPECT_EQ(qel_GetReceiverEntryById(r.id, &e), found);
        EXPECT_EQ(qel_GetReceiverEntryByName(r.name.c_str(), &e), found);
        EXPECT_EQ(qel_GetReceiverEntryByNameOrAlias(r.name.c_str(), &e), found);
        BlueBookEntry book{};
        EXPECT_EQ(qel_GetBlueBookEntryById(r.id, &book), found);
        ExtendedObsParms rows{};
        EXPECT_EQ(qel_GetExtendedObsParms(r.id, &rows), isKept ? QEL_NO_ROWS : QEL_NOT_FOUND);
        if (linked(r) == kHome && isKept) {
            EXPECT_EQ(qel_GetReceiverEntryByOldCVRId(r.oldId, r.l2, &e), found);
            EXPECT_EQ(std::string(e.name), r.name);
        }
        if (isKept) {
            ASSERT_EQ(qel_GetReceiverEntryById(r.id, &e), found);
            EXPECT_EQ(e.manufacturerId, linked(r));
        }

        const std::vector<Alias> none;
        const std::vector<Alias>& stored = isKept ? kept.receivers[i].aliases : none;
        std::vector<std::string> walked;
        AliasEntry a{};
        while (qel_GetNextAliasEntry(r.id, &cursor, &a) == QEL_FOUND) {
            ASSERT_LE(walked.size(), r.aliases.size());
            walked.push_back(std::string(a.text) + "#" + std::to_string(a.index));
        }
        std::vector<std::string> wantAliases;
        for (const Alias& s : stored) wantAliases.push_back(s.text + "#" + std::to_string(s.index));
        EXPECT_EQ(walked, wantAliases);
        for (const Alias& s : r.aliases) {
            bool present = false;
            for (const Alias& k : stored) present = present || k.text == s.text;
            EXPECT_EQ(qel_GetReceiverEntryByNameOrAlias(s.text.c_str(), &e),
                      present ? found : QEL_NOT_FOUND)
                << s.text;
        }
    }
}

TEST_F(AllocationFailureTest, EveryFailedNodeLeavesAConsistentCatalogue) {
    const std::vector<Receiver> all = Catalogue();
    TempDir dir;
    // An old file: Wine then parses it once for all the loads below.
    const fs::path file = dir.Write("receiver.ini", File(all));
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string folder = qeltest::Narrow(dir.path());

    qel::SetNodeAllocationFailure(0);
    ASSERT_EQ(qel_Initialize(folder.c_str()), 0);
    const long total = qel::SetNodeAllocationFailure(0);
    ASSERT_EQ(total, Expected(all, 0).allocations);
    ExpectCatalogue(all, Expected(all, 0));

    for (long nth = 1; nth <= total; ++nth) {
        SCOPED_TRACE("node allocation " + std::to_string(nth) + " of " + std::to_string(total) + " fails");
        const Kept kept = Expected(all, nth);
        qel::SetNodeAllocationFailure(nth);
        const int result = qel_Initialize(folder.c_str());
        EXPECT_EQ(qel::SetNodeAllocationFailure(0), kept.allocations);
        EXPECT_EQ(result, (kept.receivers.empty() || kept.manufacturers == 0) ? 1 : 0);
        ExpectCatalogue(all, kept);
    }

    // A load after all that is whole again.
    ASSERT_EQ(qel_Initialize(nullptr), 0);
    ExpectCatalogue(all, Expected(all, 0));
}

}  // namespace
