// Arbitrary bytes as receiver.ini: qel_Initialize on its folder, every
// enumerator walked to its end, and every lookup asked with the names and
// ids of the catalogue and with names and ids cut from the input. Each
// answer is checked against a plain walk of the loaded nodes, so a lookup
// that takes a shortcut must still give the first match in list order.
#include "catalogue/records.h"
#include "qelvan32.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes each input through one cycle of load, check and release. LLVMFuzzerTestOneInput writes the
// bytes to receiver.ini, loads the folder and has Nodes copy the library's lists into a Catalogue;
// the Check functions then call the exports and compare every answer with that copy. The copy
// holds no pointers into the library, so it stays usable after qel_Free. Any mismatch ends in
// Fail, whose abort makes the fuzzer report the input. Only the folder and file names outlive an
// input.
constexpr int kMaxEntries = 32768;  // a list never holds more
constexpr int kChecked = 200;       // receivers looked up per input, to stay quick

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "catalogue_fuzz: %s\n", what);
    std::abort();
}

void Require(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// ---- The folder the input is written to ------------------------------------

std::string g_folder;
std::string g_file;

// The file goes first because rmdir removes only an empty folder. As an atexit handler this runs
// on a normal exit, not after the abort in Fail.
void RemoveFolder() {
    std::remove(g_file.c_str());
    rmdir(g_folder.c_str());
}

// An unset or empty TMPDIR falls back to /tmp. mkdtemp writes the chosen name over the X
// characters in place, so it needs a writable string. The exit handler is registered only once the
// folder exists.
void MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qelfuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) Fail("cannot make a temporary folder");
    g_folder = pattern;
    g_file = g_folder + "/receiver.ini";
    std::atexit(RemoveFolder);
}

// Opening with "wb" truncates the file, so nothing of a longer earlier input remains. An empty
// input leaves an empty file.
void WriteFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_file.c_str(), "wb");
    if (f == nullptr) Fail("cannot write receiver.ini");
    if (size != 0 && std::fwrite(data, 1, size, f) != size) Fail("short write");
    std::fclose(f);
}

// ---- The model: name keys and matching, written out plainly ----------------

bool Blank(char c) { return c == ' ' || (c >= 8 && c <= 13); }
// Folds ASCII letters only and ignores the locale; bytes of 0x80 and above stay as they are.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The key of at most width bytes of text, up to its first zero.
std::string KeyOf(const char* text, std::size_t width) {
    std::string key;
    // Skipped blanks still use up the width: "A B C" with width 3 gives "AB". The width is tested
    // before the byte is read, so a field without a terminator is not overrun.
    for (std::size_t i = 0; i < width && text[i] != '\0'; ++i) {
        if (!Blank(text[i])) key += text[i];
    }
    return key;
}

// A search key: at most limit - 1 bytes of the text count.
std::string SearchKey(const char* text, std::size_t limit) { return KeyOf(text, limit - 1); }

bool Same(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// One receiver with its aliases, both copied by value and in list order.
struct Receiver {
    ReceiverEntry entry;
    std::vector<AliasEntry> aliases;
};

// The expected state of the library. List order is kept because every lookup promises the first
// match; an empty Catalogue stands for the state after qel_Free.
struct Catalogue {
    std::vector<Receiver> receivers;
    std::vector<ManufacturerEntry> manufacturers;
};

// The loaded nodes, read directly.
Catalogue Nodes() {
    Catalogue c;
    int n = 0;
    for (const qel::ReceiverRecord* r = qel::ReceiverList; r; r = r->next) {
        // The limit also ends the walk if the nodes were ever linked in a circle.
        Require(++n <= kMaxEntries, "receiver list too long");
        Receiver model{r->entry, {}};
        int a = 0;
        for (const qel::AliasNode* alias = r->aliases; alias; alias = alias->next) {
            Require(++a <= kMaxEntries, "alias list too long");
            model.aliases.push_back(alias->entry);
        }
        c.receivers.push_back(model);
    }
    n = 0;
    for (const qel::ManufacturerNode* m = qel::ManufacturerList; m; m = m->next) {
        Require(++n <= kMaxEntries, "manufacturer list too long");
        c.manufacturers.push_back(m->entry);
    }
    return c;
}

// States the rule of queries/result.h a second time instead of calling it, so a change in the
// library's version shows up as a mismatch.
int EnabledResult(const ReceiverEntry& e) {
    return (e.flags & QEL_FLAG_ENABLED) ? QEL_FOUND : QEL_DISABLED;
}

template <class Record>
bool SameBytes(const Record& a, const Record& b) {
    // Compares whole records, including whatever follows a name's terminator, so an answer that
    // only reads the same as text does not pass.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool AllZero(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// memchr looks at no more than width bytes, so a missing terminator is reported without reading
// past the field.
bool Terminated(const char* field, std::size_t width) {
    return std::memchr(field, '\0', width) != nullptr;
}

// ---- Checks ------------------------------------------------------------------

// A record the library must not write on QEL_NOT_FOUND.
template <class Record>
Record Sentinel() {
    Record r;
    // The pattern is the same on every call, so a fresh Sentinel can be compared with a record
    // filled earlier to see whether anything wrote to it.
    std::memset(&r, 0xA5, sizeof r);
    return r;
}

// One lookup's answer against the model's: the same code, and on a hit
// the same bytes; on a miss the record untouched.
void CheckReceiverAnswer(int got, const ReceiverEntry& out, const Receiver* want, const char* what) {
    if (want == nullptr) {
        Require(got == QEL_NOT_FOUND, what);
        Require(SameBytes(out, Sentinel<ReceiverEntry>()), "a miss wrote the caller's record");
        return;
    }
    Require(got == EnabledResult(want->entry), what);
    Require(SameBytes(out, want->entry), what);
}

// The result points into c, so it is valid only as long as that Catalogue is.
const Receiver* FirstById(const Catalogue& c, short id) {
    for (const Receiver& r : c.receivers) {
        if (r.entry.id == id) return &r;
    }
    return nullptr;
}

void CheckId(const Catalogue& c, short id) {
    const Receiver* want = FirstById(c, id);
    ReceiverEntry out = Sentinel<ReceiverEntry>();
    // out is passed by reference, so CheckReceiverAnswer sees what the export wrote, whichever
    // argument is evaluated first.
    CheckReceiverAnswer(qel_GetReceiverEntryById(id, &out), out, want, "qel_GetReceiverEntryById");

    BlueBookEntry book = Sentinel<BlueBookEntry>();
    const int bookResult = qel_GetBlueBookEntryById(id, &book);
    ExtendedObsParms rows = Sentinel<ExtendedObsParms>();
    const int rowsResult = qel_GetExtendedObsParms(id, &rows);
    if (want == nullptr) {
        Require(bookResult == QEL_NOT_FOUND && rowsResult == QEL_NOT_FOUND, "details of no receiver");
        Require(SameBytes(book, Sentinel<BlueBookEntry>()) && SameBytes(rows, Sentinel<ExtendedObsParms>()),
                "a miss wrote the caller's record");
    } else {
        const int enabled = EnabledResult(want->entry);
        Require(bookResult == enabled, "qel_GetBlueBookEntryById result");
        Require(book.receiverId == id && Terminated(book.ngsCode, 4) &&
                    Terminated(book.manufacturer, 20) && Terminated(book.type, 24) &&
                    Terminated(book.model, 10),
                "Blue Book record");
        // A receiver without extended rows gives QEL_NO_ROWS whether or not it is enabled, and the
        // checks below expect the id and the zeroed padding in that case too.
        Require(rowsResult == enabled || rowsResult == QEL_NO_ROWS, "qel_GetExtendedObsParms result");
        Require(rows.receiverId == id && AllZero(rows.reserved1, sizeof rows.reserved1),
                "extended record");
    }

    // The aliases of the first receiver with the id, and a walk that
    // starts over after its end.
    QelCursor cursor = nullptr;
    AliasEntry alias;
    std::size_t n = 0;
    // For an unknown id the first call must already end the walk, since any alias found would fail
    // the test of want.
    while (qel_GetNextAliasEntry(id, &cursor, &alias) == QEL_FOUND) {
        Require(want != nullptr && n < want->aliases.size() && SameBytes(alias, want->aliases[n]),
                "alias walk");
        ++n;
    }
    Require(cursor == nullptr && n == (want ? want->aliases.size() : 0), "alias walk length");
}

void CheckName(const Catalogue& c, const char* name) {
    const std::string nameKey = SearchKey(name, 20);
    // The limits let 19 and 39 bytes count. A text of 25 characters is cut for the name lookups
    // but compared whole with aliases.
    const std::string aliasKey = SearchKey(name, 40);
    const Receiver* byName = nullptr;
    const Receiver* byAlias = nullptr;
    for (const Receiver& r : c.receivers) {
        // A stored name may fill all 20 bytes, one more than a name key can hold. Such a name
        // without blanks is matched only through the longer alias key.
        const std::string key = KeyOf(r.entry.name, 20);
        if (!byName && Same(key, nameKey)) byName = &r;
        // Name and aliases are tried together for each receiver, so an alias of an earlier
        // receiver wins over the name of a later one.
        bool hit = Same(key, aliasKey);
        for (const AliasEntry& a : r.aliases) hit = hit || Same(KeyOf(a.text, 40), aliasKey);
        if (!byAlias && hit) byAlias = &r;
    }
    ReceiverEntry out = Sentinel<ReceiverEntry>();
    CheckReceiverAnswer(qel_GetReceiverEntryByName(name, &out), out, byName, "qel_GetReceiverEntryByName");
    // The first lookup may have filled the record; the pattern must be restored for a miss of the
    // second to be recognised.
    out = Sentinel<ReceiverEntry>();
    CheckReceiverAnswer(qel_GetReceiverEntryByNameOrAlias(name, &out), out, byAlias,
                        "qel_GetReceiverEntryByNameOrAlias");

    const ManufacturerEntry* maker = nullptr;
    for (const ManufacturerEntry& m : c.manufacturers) {
        if (Same(KeyOf(m.name, 20), nameKey)) {
            maker = &m;
            break;
        }
    }
    ManufacturerEntry got = Sentinel<ManufacturerEntry>();
    const int result = qel_GetManufacturerEntryByName(name, &got);
    // Manufacturers have no enabled flag, so a hit is always QEL_FOUND.
    Require(maker ? (result == QEL_FOUND && SameBytes(got, *maker))
                  : (result == QEL_NOT_FOUND && SameBytes(got, Sentinel<ManufacturerEntry>())),
            "qel_GetManufacturerEntryByName");
}

// wantL2 counts as a truth value: any nonzero number asks for the receiver with the L2 flag.
// Receivers of other manufacturers are passed over even when their old id is equal.
void CheckOldId(const Catalogue& c, short oldId, int wantL2) {
    const Receiver* want = nullptr;
    for (const Receiver& r : c.receivers) {
        const bool l2 = (r.entry.flags & QEL_FLAG_L2) != 0;
        if (r.entry.manufacturerId == qel::HomeManufacturerId && r.entry.oldId == oldId &&
            l2 == (wantL2 != 0)) {
            want = &r;
            break;
        }
    }
    ReceiverEntry out = Sentinel<ReceiverEntry>();
    CheckReceiverAnswer(qel_GetReceiverEntryByOldCVRId(oldId, wantL2, &out), out, want,
                        "qel_GetReceiverEntryByOldCVRId");
}

void CheckManufacturerId(const Catalogue& c, short id) {
    const ManufacturerEntry* want = nullptr;
    for (const ManufacturerEntry& m : c.manufacturers) {
        if (m.id == id) {
            want = &m;
            break;
        }
    }
    ManufacturerEntry got = Sentinel<ManufacturerEntry>();
    const int result = qel_GetManufacturerEntryById(id, &got);
    Require(want ? (result == QEL_FOUND && SameBytes(got, *want))
                 : (result == QEL_NOT_FOUND && SameBytes(got, Sentinel<ManufacturerEntry>())),
            "qel_GetManufacturerEntryById");
}

// The receiver walks, with and without disabled receivers and for the home
// manufacturer only, against the node list; each starts over after its end.
void CheckWalks(const Catalogue& c) {
    // Covers the four combinations of the two walks and the includeDisabled argument, building the
    // expected sequence by filtering the model in list order.
    for (int home = 0; home < 2; ++home) {
        for (int includeDisabled = 0; includeDisabled < 2; ++includeDisabled) {
            std::vector<const Receiver*> want;
            for (const Receiver& r : c.receivers) {
                if (!includeDisabled && !(r.entry.flags & QEL_FLAG_ENABLED)) continue;
                if (home && r.entry.manufacturerId != qel::HomeManufacturerId) continue;
                want.push_back(&r);
            }
            QelCursor cursor = nullptr;
            ReceiverEntry out;
            std::size_t n = 0;
            for (;;) {
                const int result = home ? qel_GetNextCVRReceiverEntry(&cursor, &out, includeDisabled)
                                        : qel_GetNextReceiverEntry(&cursor, &out, includeDisabled);
                if (result != QEL_FOUND) break;
                Require(n < want.size() && SameBytes(out, want[n]->entry), "receiver walk");
                ++n;
            }
            Require(n == want.size() && cursor == nullptr, "receiver walk length");
            if (!want.empty()) {
                // Passes on the null cursor that the finished walk left behind, which must bring
                // back the first receiver. With an empty sequence there is nothing to come back
                // to.
                const int again = home ? qel_GetNextCVRReceiverEntry(&cursor, &out, includeDisabled)
                                       : qel_GetNextReceiverEntry(&cursor, &out, includeDisabled);
                Require(again == QEL_FOUND && SameBytes(out, want[0]->entry), "walk does not start over");
            }
        }
    }
    QelCursor cursor = nullptr;
    ManufacturerEntry m;
    std::size_t n = 0;
    while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) {
        Require(n < c.manufacturers.size() && SameBytes(m, c.manufacturers[n]), "manufacturer walk");
        ++n;
    }
    Require(n == c.manufacturers.size() && cursor == nullptr, "manufacturer walk length");
}

// What the loader promises of every record whatever the file says.
void CheckRecords(const Catalogue& c) {
    for (std::size_t i = 0; i < c.manufacturers.size(); ++i) {
        // An id is the position in the list. The limit of 32768 entries makes the last one 32767,
        // which still fits a short.
        Require(c.manufacturers[i].id == static_cast<short>(i), "manufacturer ids are 0, 1, 2, ...");
    }
    for (const Receiver& r : c.receivers) {
        const ReceiverEntry& e = r.entry;
        Require((e.flags & ~(QEL_FLAG_ENABLED | QEL_FLAG_L2)) == 0, "stray flag bits");
        Require(Terminated(e.manufacturer, sizeof e.manufacturer), "manufacturer not terminated");
        Require(AllZero(e.reserved1, sizeof e.reserved1), "padding not zero");
        Require(e.aliasCount > 0 || r.aliases.empty(), "aliases without AliasN");
        // AliasN is an upper bound, not an exact count, and a value of zero or less allows no
        // aliases.
        Require(static_cast<int>(r.aliases.size()) <= (e.aliasCount > 0 ? e.aliasCount : 0),
                "more aliases than AliasN");
        // Starting at -1 lets index 0 pass. Indexes must rise but may leave gaps: with an
        // aliasCount of 3, the indexes 0 and 2 are accepted.
        short last = -1;
        for (const AliasEntry& a : r.aliases) {
            Require(a.receiverId == e.id && a.index > last && a.index < e.aliasCount, "alias numbering");
            last = a.index;
        }
        // Linked to the first manufacturer whose name matches, else 0.
        short linked = 0;
        // The receiver's manufacturer text is treated as a search key of at most 19 bytes, while
        // the stored manufacturer names count with their full 20.
        const std::string key = SearchKey(e.manufacturer, 20);
        for (const ManufacturerEntry& m : c.manufacturers) {
            if (Same(KeyOf(m.name, 20), key)) {
                linked = m.id;
                break;
            }
        }
        Require(e.manufacturerId == linked, "manufacturer link");
    }
}

// A name the library reads at most width bytes of, in a heap block of
// exactly that size, so that a read past the limit is caught.
void CheckFieldName(const Catalogue& c, const char* field, std::size_t width) {
    std::unique_ptr<char[]> exact(new char[width]);
    std::memcpy(exact.get(), field, width);
    // Only the manufacturer and name lookups read 20 bytes at most; the
    // name-or-alias lookup may read 40, so it is given a 40-byte block.
    std::unique_ptr<char[]> wide(new char[40]());
    // The block was zeroed, so a 20-byte name is followed by a terminator even if it had none. A
    // 40-byte alias may fill it completely, and then only the key limit ends the reading.
    std::memcpy(wide.get(), field, width);
    if (width == 20) {
        ReceiverEntry out;
        ManufacturerEntry m;
        // The results are ignored because these calls test only how far the library reads;
        // CheckName compares the answers below.
        qel_GetReceiverEntryByName(exact.get(), &out);
        qel_GetManufacturerEntryByName(exact.get(), &m);
    }
    CheckName(c, wide.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // g_folder stays set after the first input, so the folder is made once per process and reused.
    if (g_folder.empty()) MakeFolder();
    WriteFile(data, size);

    const int loaded = qel_Initialize(g_folder.c_str());
    const Catalogue c = Nodes();
    // Either list being empty makes the load return 1, and the checks below run in that case as
    // well.
    Require(loaded == ((c.receivers.empty() || c.manufacturers.empty()) ? 1 : 0),
            "qel_Initialize result");
    CheckRecords(c);
    CheckWalks(c);

    FuzzedDataProvider fdp(data, size);
    int checked = 0;
    for (const Receiver& r : c.receivers) {
        if (++checked > kChecked) break;
        CheckId(c, r.entry.id);
        CheckOldId(c, r.entry.oldId, (r.entry.flags & QEL_FLAG_L2) != 0);
        CheckFieldName(c, r.entry.name, sizeof r.entry.name);
        // This field can be passed directly as a C string because CheckRecords has already
        // required a terminator inside it.
        CheckName(c, r.entry.manufacturer);
        for (const AliasEntry& a : r.aliases) CheckFieldName(c, a.text, sizeof a.text);
    }
    for (const ManufacturerEntry& m : c.manufacturers) {
        // The counter runs on from the receiver loop, so both share one budget: after 50 receivers
        // up to 350 manufacturers are checked, and after more than 200 receivers up to 199.
        if (++checked > 2 * kChecked) break;
        CheckManufacturerId(c, m.id);
        CheckFieldName(c, m.name, sizeof m.name);
    }
    for (int i = 0; i < 4; ++i) {
        const short id = fdp.ConsumeIntegral<short>();
        CheckId(c, id);
        // The loop counter alternates the flag, so two of the four ids are asked without L2 and
        // two with it.
        CheckOldId(c, id, i & 1);
        CheckManufacturerId(c, id);
        // Up to 48 characters reach past the 40-byte alias limit, so the cutting of long names is
        // exercised too. The temporary string lives until the call returns.
        CheckName(c, fdp.ConsumeRandomLengthString(48).c_str());
    }

    // Released, the catalogue answers nothing.
    qel_Free();
    // Against an empty model every walk must end at once and every lookup must miss, even for an
    // id and a name that were loaded a moment ago.
    const Catalogue none;
    CheckWalks(none);
    if (!c.receivers.empty()) {
        CheckId(none, c.receivers[0].entry.id);
        CheckFieldName(none, c.receivers[0].entry.name, sizeof c.receivers[0].entry.name);
    }
    return 0;
}
