/*
 * Builds the benchmark's catalogues on disk, runs lookups and walks against the library, and turns
 * the timings into tables and goals. MakeWorkload writes one catalogue and keeps lookup arguments
 * whose answers are known; RunLookup and RunWalk use them on whatever catalogue the library holds
 * at that moment, so the workload's folder must be loaded first. Nothing here takes the time
 * itself: figures arrive in a Results map under keys built by the name functions, and
 * EvaluateGoals, PrintSummary and WriteFigures find them again by the same keys.
 */
#include "workload.h"

#include "generator.h"
#include "qelvan32.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace qelbench {

namespace fs = std::filesystem;

// The loops over goals and tables run through these arrays, so their order is the order of the
// printed rows. A new enumerator has to be added here, in the array size declared in the header
// and in the name switch below.
const Lookup kLookups[4] = {Lookup::ById, Lookup::ByName, Lookup::ByNameOrAlias, Lookup::ByOldId};
const Hit kHits[3] = {Hit::First, Hit::Last, Hit::Miss};
const Walk kWalks[5] = {Walk::Receivers, Walk::Enabled, Walk::HomeReceivers, Walk::Manufacturers,
                        Walk::Aliases};

// Needs a catalogue with at least one receiver, since front() and back() are taken below, and at
// least one alias on both end receivers.
Workload MakeWorkload(const std::string& root, int n, qelgen::Shape shape) {
    qelgen::Options options;
    options.seed = 20240611;
    options.receivers = n;
    options.shape = shape;
    qelgen::Catalogue c = qelgen::Generate(options);

    Workload w;
    w.receivers = n;
    // The prefix keeps the two shapes apart for the same n: "real-receivers-256" and
    // "receivers-256" are separate folders, so neither overwrites the other's receiver.ini.
    const char* kind = shape == qelgen::Shape::RealCatalogue ? "real-" : "";
    w.folder = (fs::path(root) / (kind + std::string("receivers-") + std::to_string(n))).string();
    // An existing folder is no error here. A real failure throws filesystem_error, which derives
    // from std::runtime_error like the throw below.
    fs::create_directories(w.folder);
    w.file = (fs::path(w.folder) / "receiver.ini").string();
    if (!qelgen::WriteFile(w.file, c.text)) throw std::runtime_error("cannot write " + w.file);
    w.bytes = c.text.size();

    // Narrowed to short because the library's id arguments and record fields are 16 bits wide.
    for (const qelgen::Receiver& r : c.receivers) w.ids.push_back(static_cast<short>(r.id));
    // The generator makes ids, names and aliases unique and puts a home
    // receiver at both ends, so these hits are the first and the last
    // receiver of the list.
    const qelgen::Receiver& first = c.receivers.front();
    const qelgen::Receiver& last = c.receivers.back();
    w.idFirst = static_cast<short>(first.id);
    w.idLast = static_cast<short>(last.id);
    // The miss arguments must match nothing in the catalogue, otherwise LookupAnswerIsRight would
    // reject a correct answer.
    w.idMiss = -7;
    w.nameFirst = first.name;
    w.nameLast = last.name;
    w.nameMiss = "NoSuchModel 99";
    w.aliasFirst = first.aliases.back();
    w.aliasLast = last.aliases.back();
    w.aliasMiss = "nosuchmaker 99999 L2";
    w.oldFirst = static_cast<short>(first.oldId);
    // The old id alone does not settle which receiver is found: the query also asks for one with
    // or without L2. The receiver's own flag is therefore kept beside its old id.
    w.l2First = first.l2 ? 1 : 0;
    w.oldLast = static_cast<short>(last.oldId);
    w.l2Last = last.l2 ? 1 : 0;
    w.oldMiss = -7;
    return w;
}

// Returns 0 for a file that cannot be opened. Newline bytes are what is counted, so "a\nb" gives
// 1.
std::size_t ReadAndCountLines(const std::string& path) {
    // Binary mode keeps the size from ftell equal to the bytes fread delivers, with no newline
    // translation in between.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // ftell reports failure as -1, which ends up as an empty buffer and a count of 0.
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    const std::size_t got = bytes.empty() ? 0 : std::fread(&bytes[0], 1, bytes.size(), f);
    std::fclose(f);
    // Only the bytes really read are searched; after a short read the rest of the buffer is still
    // zero filler.
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(got), '\n'));
}

// These texts are also part of the keys in Results, so changing one renames the figures stored
// under it.
const char* LookupName(Lookup kind) {
    switch (kind) {
        case Lookup::ById: return "by_id";
        case Lookup::ByName: return "by_name";
        case Lookup::ByNameOrAlias: return "by_name_or_alias";
        case Lookup::ByOldId: return "by_old_id";
    }
    return "?";
}

const char* HitName(Hit hit) {
    switch (hit) {
        case Hit::First: return "first";
        case Hit::Last: return "last";
        case Hit::Miss: return "miss";
    }
    return "?";
}

int RunLookup(const Workload& w, Lookup kind, Hit hit, short* foundId) {
    // Zeroed because the library leaves the record alone on QEL_NOT_FOUND; a miss then reports id
    // 0 instead of an indeterminate value.
    ReceiverEntry e{};
    int result = QEL_NOT_FOUND;
    const bool first = hit == Hit::First, last = hit == Hit::Last;
    switch (kind) {
        case Lookup::ById:
            result = qel_GetReceiverEntryById(first ? w.idFirst : last ? w.idLast : w.idMiss, &e);
            break;
        case Lookup::ByName:
            result = qel_GetReceiverEntryByName(
                (first ? w.nameFirst : last ? w.nameLast : w.nameMiss).c_str(), &e);
            break;
        case Lookup::ByNameOrAlias:
            result = qel_GetReceiverEntryByNameOrAlias(
                (first ? w.aliasFirst : last ? w.aliasLast : w.aliasMiss).c_str(), &e);
            break;
        case Lookup::ByOldId:
            // A miss borrows the last receiver's L2 flag; the old id is what must fail to match.
            result = qel_GetReceiverEntryByOldCVRId(first ? w.oldFirst : last ? w.oldLast : w.oldMiss,
                                                    first ? w.l2First : w.l2Last, &e);
            break;
    }
    *foundId = e.id;
    return result;
}

// QEL_DISABLED counts as wrong for a hit, so the first and last receivers must be enabled. For a
// miss the id is ignored.
bool LookupAnswerIsRight(const Workload& w, Hit hit, int result, short foundId) {
    if (hit == Hit::Miss) return result == QEL_NOT_FOUND;
    return result == QEL_FOUND && foundId == (hit == Hit::First ? w.idFirst : w.idLast);
}

const char* WalkName(Walk walk) {
    switch (walk) {
        case Walk::Receivers: return "receivers";
        case Walk::Enabled: return "enabled_receivers";
        case Walk::HomeReceivers: return "home_receivers";
        case Walk::Manufacturers: return "manufacturers";
        case Walk::Aliases: return "aliases";
    }
    return "?";
}

long RunWalk(const Workload& w, Walk walk) {
    long entries = 0;
    // Null makes the enumerator start at the first entry. Each loop ends at QEL_NOT_FOUND, and
    // that final call is not counted.
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    switch (walk) {
        case Walk::Receivers:
            while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) ++entries;
            break;
        case Walk::Enabled:
            while (qel_GetNextReceiverEntry(&cursor, &e, 0) == QEL_FOUND) ++entries;
            break;
        case Walk::HomeReceivers:
            while (qel_GetNextCVRReceiverEntry(&cursor, &e, 1) == QEL_FOUND) ++entries;
            break;
        case Walk::Manufacturers: {
            ManufacturerEntry m;
            while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) ++entries;
            break;
        }
        case Walk::Aliases: {
            // Each receiver's aliases in turn: every walk starts with a
            // search for the first receiver with that id.
            AliasEntry a;
            for (short id : w.ids) {
                // The id is looked at only while the cursor is null; a cursor left from another
                // receiver would continue through that one's aliases.
                cursor = nullptr;
                while (qel_GetNextAliasEntry(id, &cursor, &a) == QEL_FOUND) ++entries;
            }
            break;
        }
    }
    return entries;
}

std::string LoadName(int n) { return "load/" + std::to_string(n); }
std::string ReferenceName(int n) { return "read_and_count/" + std::to_string(n); }
std::string PeerName(int n) { return "inih/" + std::to_string(n); }
std::string PeerNumbersName(int n) { return "inih_strtod/" + std::to_string(n); }
std::string LookupKey(Lookup kind, Hit hit, int n) {
    return std::string(LookupName(kind)) + "/" + HitName(hit) + "/" + std::to_string(n);
}
std::string WalkKey(Walk walk, int n) {
    return std::string("walk/") + WalkName(walk) + "/" + std::to_string(n);
}

namespace {

// Null means the figure was not measured. Otherwise the pointer refers into the map and stays good
// only while that entry exists.
const double* Find(const Results& r, const std::string& name) {
    auto it = r.ns.find(name);
    return it == r.ns.end() ? nullptr : &it->second;
}

Goal Ratio(const std::string& what, const double* a, const double* b, double scale, double limit) {
    Goal g;
    g.what = what;
    g.limit = limit;
    // A missing figure or a zero divisor leaves the ratio at 0 and the goal unmeasured, and
    // Passed() is false for it despite 0 being under the limit.
    g.measured = a != nullptr && b != nullptr && *b > 0;
    if (g.measured) g.ratio = *a / *b * scale;
    return g;
}

// 1234567 ns as "1.23 ms".
std::string Duration(double ns) {
    char text[32];
    // The unit is chosen before rounding, so 999.96 prints as "1000.0 ns" rather than moving up to
    // microseconds.
    if (ns >= 1e9) std::snprintf(text, sizeof text, "%.2f s", ns / 1e9);
    else if (ns >= 1e6) std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    else if (ns >= 1e3) std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    else std::snprintf(text, sizeof text, "%.1f ns", ns);
    return text;
}

std::string Cell(const Results& r, const std::string& name) {
    const double* v = Find(r, name);
    return v ? Duration(*v) : "-";
}

}  // namespace

std::vector<Goal> EvaluateGoals(const Results& r, int small, int middle, int large) {
    std::vector<Goal> goals;
    const std::string L = std::to_string(large);
    // The scale turns a ratio of whole loads into one per receiver. With middle 4096 and large
    // 32768 it is 0.125, so loads of 10 ms and 88 ms give 8.8 * 0.125 = 1.1, within 1.3.
    goals.push_back(Ratio("per-receiver load at " + L + " against " + std::to_string(middle),
                          Find(r, LoadName(large)), Find(r, LoadName(middle)),
                          static_cast<double>(middle) / large, 1.3));
    // Lookups are compared unscaled: 100 ns at small and 180 ns at large give 1.8, which passes
    // the limit of 2 however far apart the sizes are.
    for (Lookup kind : kLookups) {
        for (Hit hit : kHits) {
            goals.push_back(Ratio(std::string(LookupName(kind)) + " " + HitName(hit) + " at " + L +
                                      " against " + std::to_string(small),
                                  Find(r, LookupKey(kind, hit, large)),
                                  Find(r, LookupKey(kind, hit, small)), 1.0, 2.0));
        }
    }
    return goals;
}

void PrintSummary(std::FILE* out, const Results& r, const std::vector<int>& sizes,
                  const std::vector<Goal>& goals) {
    std::fprintf(out, "\n### %s\n\n", r.build.c_str());
    std::fprintf(out,
                 "| receivers | file | qel_Initialize | per receiver | inih | inih + strtod | "
                 "against inih | read + count lines | against read + count |\n");
    std::fprintf(out, "|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int n : sizes) {
        const double* load = Find(r, LoadName(n));
        const double* peer = Find(r, PeerName(n));
        const double* ref = Find(r, ReferenceName(n));
        // A size with no recorded file length prints as 0.0 KB, unlike missing timings, which
        // print as a dash.
        auto bytes = r.fileBytes.find(n);
        char toPeer[16] = "-", toRef[16] = "-", per[32] = "-";
        if (load && peer && *peer > 0) std::snprintf(toPeer, sizeof toPeer, "%.2f", *load / *peer);
        if (load && ref && *ref > 0) std::snprintf(toRef, sizeof toRef, "%.2f", *load / *ref);
        // The load is divided by the receiver count before a unit is chosen, so 2 ms over 1000
        // receivers shows as "2.00 us".
        if (load) std::snprintf(per, sizeof per, "%s", Duration(*load / n).c_str());
        std::fprintf(out, "| %d | %.1f KB | %s | %s | %s | %s | %s | %s | %s |\n", n,
                     bytes == r.fileBytes.end() ? 0.0 : bytes->second / 1024.0,
                     Cell(r, LoadName(n)).c_str(), per, Cell(r, PeerName(n)).c_str(),
                     Cell(r, PeerNumbersName(n)).c_str(), toPeer, Cell(r, ReferenceName(n)).c_str(),
                     toRef);
    }

    std::vector<int> lookupSizes;
    for (int n : sizes) {
        // One figure stands for the whole set: a size gets a column when its by_id/first timing
        // exists, and other gaps in that column show as dashes. The walk table shares these
        // columns and is left out with the lookup table when there are none.
        if (Find(r, LookupKey(Lookup::ById, Hit::First, n))) lookupSizes.push_back(n);
    }
    if (!lookupSizes.empty()) {
        std::fprintf(out, "\n| lookup | hit |");
        for (int n : lookupSizes) std::fprintf(out, " %d |", n);
        std::fprintf(out, "\n|---|---|");
        for (std::size_t i = 0; i < lookupSizes.size(); ++i) std::fprintf(out, "---:|");
        std::fprintf(out, "\n");
        for (Lookup kind : kLookups) {
            for (Hit hit : kHits) {
                std::fprintf(out, "| %s | %s |", LookupName(kind), HitName(hit));
                for (int n : lookupSizes) std::fprintf(out, " %s |", Cell(r, LookupKey(kind, hit, n)).c_str());
                std::fprintf(out, "\n");
            }
        }
        std::fprintf(out, "\n| walk, per entry |");
        for (int n : lookupSizes) std::fprintf(out, " %d |", n);
        std::fprintf(out, "\n|---|");
        for (std::size_t i = 0; i < lookupSizes.size(); ++i) std::fprintf(out, "---:|");
        std::fprintf(out, "\n");
        for (Walk walk : kWalks) {
            std::fprintf(out, "| %s |", WalkName(walk));
            for (int n : lookupSizes) std::fprintf(out, " %s |", Cell(r, WalkKey(walk, n)).c_str());
            std::fprintf(out, "\n");
        }
    }

    std::fprintf(out, "\n| goal | ratio | limit | |\n|---|---:|---:|---|\n");
    for (const Goal& g : goals) {
        if (g.measured) {
            std::fprintf(out, "| %s | %.2f | %.1f | %s |\n", g.what.c_str(), g.ratio, g.limit,
                         g.Passed() ? "PASS" : "FAIL");
        } else {
            std::fprintf(out, "| %s | - | %.1f | not measured |\n", g.what.c_str(), g.limit);
        }
    }
    std::fflush(out);
}

bool WriteFigures(const std::string& path, const Results& r, const std::vector<Goal>& goals) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    std::fprintf(f, "# %s\n", r.build.c_str());
    // The map sorts keys as text, so load/1024 comes before load/256; the file sizes below are in
    // numeric order.
    for (const auto& [name, ns] : r.ns) std::fprintf(f, "%s\t%.1f\n", name.c_str(), ns);
    for (const auto& [n, bytes] : r.fileBytes) std::fprintf(f, "file/%d\t%zu\n", n, bytes);
    // Goal lines have five tab-separated fields. An unmeasured goal still writes 0.000 as its
    // ratio, so a reader has to check the last field first.
    for (const Goal& g : goals) {
        std::fprintf(f, "goal\t%s\t%.3f\t%.1f\t%s\n", g.what.c_str(), g.ratio, g.limit,
                     !g.measured ? "not-measured" : g.Passed() ? "PASS" : "FAIL");
    }
    // Buffered text may reach the disk only on closing, so a failure at that point is reported as
    // false too.
    return std::fclose(f) == 0;
}

}  // namespace qelbench
