#include "catalogue/loader.h"

#include "base/open_table.h"
#include "catalogue/names.h"
#include "catalogue/numbers.h"
#include "catalogue/records.h"
#include "catalogue/strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qel {

const double DefaultParms[10] = {0.16, 1.4, 0.01, 0.05, 0.24, 0.24, 0.24, 0.01, 0.02, 0.05};

const double DefaultRows[10][4] = {
    {0.16, 0.377, 0.0, 0.04},  {1.4, 8.0, 0.0, 0.05},    {0.01, 1.0, 20.0, 0.167},
    {0.05, 1.0, 20.0, 0.167},  {0.24, 0.599, 0.0, 0.04}, {0.24, 1.715, 0.0, 0.067},
    {0.24, 1.715, 0.0, 0.067}, {0.01, 1.0, 20.0, 0.167}, {0.02, 1.0, 20.0, 0.167},
    {0.05, 1.0, 20.0, 0.167},
};

namespace {

constexpr int kKeySize = 16;  // list, row and alias keys

using Strings = LoadTexts;

// The reads of one load, and the observer told what each gave.
struct Reads {
    ProfileSource& source;
    LoadObserver* observer;

    int Text(const char* section, const char* key, const char* def, char* out,
             int size = kValueSize) {
        return source.ReadString(section, key, def, out, size);
    }

    short Short(const char* section, const char* key, int def) {
        // Integers are kept by their low 16 bits.
        return static_cast<short>(
            static_cast<unsigned short>(source.ReadInt(section, key, def) & 0xFFFFu));
    }

    void Took(Field field, int amount) {
        if (observer != nullptr) observer->Took(field, amount);
    }

    // Reports a value cut into a field: the bytes of value that the cut keeps.
    void TookCut(Field field, const char* value, std::size_t cut) {
        if (observer == nullptr) return;
        const std::size_t n = std::strlen(value);
        observer->Took(field, static_cast<int>(n < cut ? n : cut));
    }
};

// key <- stem followed by n (0 to 32767) in decimal, as "%s%d" forms it; a
// stem too long for the key buffer is cut, which no string of the table is.
void FormatKey(char* key, const char* stem, int n) {
    char digits[8];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && d < static_cast<int>(sizeof digits));
    int k = 0;
    for (; stem[k] != '\0' && k < kKeySize - 1 - d; ++k) key[k] = stem[k];
    while (d > 0) key[k++] = digits[--d];
    key[k] = '\0';
}

// A list ends at the first value whose first character is ".", which is
// also what a missing key yields.
bool EndsList(const char* value) { return value[0] == '.'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// entry.name may fill all 20 bytes; section names and defaults need it
// terminated.
void NameText(const ReceiverEntry& entry, char* out) {
    std::memcpy(out, entry.name, sizeof entry.name);
    out[sizeof entry.name] = '\0';
}

// Holds a receiver's section text, in a buffer of the reader's, for the
// reads of its scope (ProfileSource::HoldSection).
class HeldSection {
public:
    HeldSection(Reads& reads, const char* section) : source_(reads.source) {
        source_.HoldSection(section);
    }
    ~HeldSection() { source_.HoldSection(nullptr); }
    HeldSection(const HeldSection&) = delete;
    HeldSection& operator=(const HeldSection&) = delete;

private:
    ProfileSource& source_;
};

// The row keys of section "Unknown", read into the catalogue at most once
// per load: every receiver without a row of its own gets the same text for
// it, and so the same values, since each row starts from its built-in values.
class FallbackRows {
public:
    explicit FallbackRows(Catalogue& c) : c_(c) {}

    // Reads row r of "Unknown" for a receiver that lacks it, unless read.
    void Need(const Strings& s, Reads& reads, int r) {
        const unsigned bit = 1u << r;
        if (read_ & bit) return;
        read_ |= bit;
        char key[kKeySize];
        char value[kValueSize];
        FormatKey(key, s.parms, r);
        reads.Text(s.unknown, key, s.empty, value);
        const bool given = value[0] != '\0';
        std::memcpy(c_.unknownRowValues[r], DefaultRows[r], sizeof c_.unknownRowValues[r]);
        reads.Took(Field::RowFromUnknown, given ? SplitNumbers(value, c_.unknownRowValues[r], 4) : -1);
        if (given) c_.unknownRows = static_cast<unsigned short>(c_.unknownRows | bit);
    }

private:
    Catalogue& c_;
    unsigned read_ = 0;
};

// Gives r the count rows of own (bit r for row r) in row order: owner's,
// when it is an earlier receiver of the same section with the same rows,
// else a copy of its own. False when no memory is left for the copy.
bool KeepRows(Catalogue& c, const ReceiverRecord& owner, unsigned own, const double (*rows)[4],
              int count, ReceiverRecord& r) {
    if (own == 0) return true;
    const std::size_t bytes = sizeof rows[0] * static_cast<std::size_t>(count);
    if (&owner != &r && owner.ownRows == own && std::memcmp(owner.rows, rows, bytes) == 0) {
        r.rows = owner.rows;
    } else {
        double (*kept)[4] = NewRows(c, count);
        if (kept == nullptr) return false;
        std::memcpy(kept, rows, bytes);
        r.rows = kept;
    }
    r.ownRows = static_cast<unsigned short>(own);
    return true;
}

// value, upper-cased, cut into field (as CopyCut cuts); reported as field
// with the bytes kept, which upper-casing does not change.
void TakeUpperCut(Reads& reads, Field field, const char* value, char* out, std::size_t cut) {
    std::size_t n = 0;
    for (; n < cut && value[n] != '\0'; ++n) out[n] = Upper(value[n]);
    std::memset(out + n, 0, cut - n);
    reads.TookCut(field, value, cut);
}

// The alias keys of the first alias numbers, formed once per load; the
// others are formed as they are read.
struct AliasKeys {
    explicit AliasKeys(const Strings& s) {
        for (int a = 0; a < kFormed; ++a) FormatKey(key[a], s.alias, a);
    }
    // key <- the key of alias a, or a pointer to it.
    const char* Key(const Strings& s, int a, char* key) const {
        if (a < kFormed) return this->key[a];
        FormatKey(key, s.alias, a);
        return key;
    }
    static constexpr int kFormed = 16;
    char key[kFormed][kKeySize];
};

// The row keys Parms0 to Parms9, formed once per load.
struct RowKeys {
    explicit RowKeys(const Strings& s) {
        for (int row = 0; row < 10; ++row) {
            FormatKey(key[row], s.parms, row);
            const std::size_t length = std::strlen(key[row]);
            // Every row key ends in a digit (FormatKey's).
            rowsOf[length][key[row][length - 1] - '0'] |= static_cast<unsigned short>(1u << row);
        }
    }
    // The rows whose key has a name's length and last character, a digit.
    unsigned Rows(std::string_view name) const {
        if (name.empty() || name.size() >= kKeySize) return 0;
        const unsigned digit = static_cast<unsigned char>(name.back()) - '0';
        return digit < 10 ? rowsOf[name.size()][digit] : 0;
    }
    char key[10][kKeySize];
    unsigned short rowsOf[kKeySize][10] = {};
};

// What the reads of one receiver's section keep: the key names of the
// section, when the source lists them, and the alias numbers found there.
// One load reuses their memory.
struct SectionKeys {
    bool listed = false;
    std::vector<std::string_view> names;
    std::vector<int> numbers;
};

// The rows (bit r for row r) whose key some entry of the section may have,
// or every row when the source cannot list the keys. Reads match key names
// by ASCII case alone, so an entry can be read under a row's key only if it
// has that key's length and last character (a digit). A row key no entry
// has reads as empty, which is its default, so it is not read.
unsigned RowsPresent(const Strings& s, const RowKeys& rowKeys, const SectionKeys& keys) {
    constexpr unsigned kAll = (1u << 10) - 1;
    if (!keys.listed || s.empty[0] != '\0') return kAll;
    unsigned rows = 0;
    for (std::string_view name : keys.names) rows |= rowKeys.Rows(name);
    return rows;
}

// Reads r's section; owner is the first receiver read from it (r itself
// when r is first). False when no memory is left for r's rows.
bool ReadReceiverSection(Catalogue& c, const Strings& s, const RowKeys& rowKeys, Reads& reads,
                         FallbackRows& fallback, SectionKeys& keys, const ReceiverRecord& owner,
                         ReceiverRecord& r) {
    char section[kValueSize];
    char value[kValueSize];
    NameText(r.entry, section);
    const HeldSection held(reads, section);
    const bool firstOfSection = &owner == &r;
    // The key names once per section: a section that many list entries
    // name would otherwise be listed for each of them.
    if (firstOfSection) keys.listed = reads.source.KeyNames(section, keys.names);
    const unsigned present = firstOfSection ? RowsPresent(s, rowKeys, keys) : (1u << 10) - 1;

    r.entry.id = reads.Short(section, s.rxId, 255);
    reads.Took(Field::Id, r.entry.id);
    r.entry.oldId = reads.Short(section, s.oldRxId, 255);
    reads.Took(Field::OldId, r.entry.oldId);
    r.entry.aliasCount = reads.Short(section, s.aliasN, 0);
    reads.Took(Field::AliasCount, r.entry.aliasCount);
    const int kept = reads.Text(section, s.manufacturer, s.unknown, r.entry.manufacturer,
                                sizeof r.entry.manufacturer);
    reads.Took(Field::Manufacturer, kept);

    reads.Text(section, s.l2, s.yes, value);
    if (NamesEqual(value, s.yes)) r.entry.flags |= QEL_FLAG_L2;
    reads.Took(Field::L2, (r.entry.flags & QEL_FLAG_L2) != 0);
    reads.Text(section, s.enabled, s.yes, value);
    if (NamesEqual(value, s.yes)) r.entry.flags |= QEL_FLAG_ENABLED;
    reads.Took(Field::Enabled, (r.entry.flags & QEL_FLAG_ENABLED) != 0);

    // A read returns the characters before the terminator, which bound
    // the number reader (it stops at a NUL too).
    const int parms = reads.Text(section, s.parms, s.empty, value);
    reads.Took(Field::Parms,
               value[0] != '\0' ? SplitNumbers(value, static_cast<std::size_t>(parms), r.entry.parms, 10) : 0);

    double rows[10][4];
    int count = 0;
    unsigned own = 0;
    for (int row = 0; row < 10; ++row) {
        if (present & (1u << row)) {
            const int n = reads.Text(section, rowKeys.key[row], s.empty, value);
            if (value[0] != '\0') {
                std::memcpy(rows[count], DefaultRows[row], sizeof rows[count]);
                reads.Took(Field::Row, SplitNumbers(value, static_cast<std::size_t>(n), rows[count], 4));
                own |= 1u << row;
                ++count;
                continue;
            }
            reads.Took(Field::Row, -1);
        }
        fallback.Need(s, reads, row);
    }
    if (!KeepRows(c, owner, own, rows, count, r)) return false;

    r.blueBook.receiverId = r.entry.id;
    reads.Text(section, s.bbNgsCode, s.ngsCode, value);
    CopyCut(r.blueBook.ngsCode, value, 3);
    reads.TookCut(Field::NgsCode, value, 3);

    reads.Text(section, s.bbManufacturer, r.entry.manufacturer, value);
    TakeUpperCut(reads, Field::BlueBookMaker, value, r.blueBook.manufacturer, 18);

    reads.Text(section, s.bbModel, section, value);
    TakeUpperCut(reads, Field::BlueBookModel, value, r.blueBook.model, 8);

    const char* type = !(r.entry.flags & QEL_FLAG_L2) ? s.typeSingle
                       : r.entry.parms[4] == 0.0      ? s.typeCodeless
                                                      : s.typePps;
    reads.Text(section, s.bbType, type, value);
    TakeUpperCut(reads, Field::BlueBookType, value, r.blueBook.type, 22);
    return true;
}

// The alias numbers below count whose key some entry of the section may
// have, in increasing order, or false when the source cannot list the
// section's keys. A key formed for alias a ends in a's decimal digits, and
// reads match key names by ASCII case alone, so an entry whose name does not
// end in those digits can never be read under it: the other numbers would
// only read defaults.
// keys holds the section's key names, listed as its reads began.
bool AliasNumbersPresent(int count, SectionKeys& keys) {
    std::vector<int>& numbers = keys.numbers;
    numbers.clear();
    if (!keys.listed) return false;
    for (std::string_view name : keys.names) {
        std::size_t digits = 0;
        while (digits < name.size() && digits < 6 && name[name.size() - 1 - digits] >= '0' &&
               name[name.size() - 1 - digits] <= '9')
            ++digits;
        if (digits == 0) continue;
        int a = 0;
        for (std::size_t i = name.size() - digits; i < name.size(); ++i) a = a * 10 + (name[i] - '0');
        if (a < count) numbers.push_back(a);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return true;
}

void ReadAliases(Catalogue& c, const Strings& s, const AliasKeys& aliasKeys, Reads& reads,
                 SectionKeys& keys, ReceiverRecord& r) {
    char section[kValueSize];
    char key[kKeySize];
    char value[kValueSize];
    NameText(r.entry, section);
    const HeldSection held(reads, section);
    AliasNode** tail = &r.aliases;
    auto readAlias = [&](int a) {
        reads.Text(section, aliasKeys.Key(s, a, key), s.listEnd, value);
        if (EndsList(value)) {
            reads.Took(Field::AliasSkipped, 0);
            return;
        }
        reads.TookCut(Field::Alias, value, sizeof AliasEntry::text);
        AliasNode* node = NewAliasNode(c);
        if (node == nullptr) return;  // this alias is lost; the next may still fit
        node->entry.receiverId = r.entry.id;
        node->entry.index = static_cast<short>(a);
        CopyCut(node->entry.text, value, sizeof node->entry.text);
        if (!NewAliasKey(c, *node)) return;  // lost as well
        *tail = node;
        tail = &node->next;
    };
    if (AliasNumbersPresent(r.entry.aliasCount, keys)) {
        for (int a : keys.numbers) readAlias(a);
    } else {
        for (int a = 0; a < r.entry.aliasCount; ++a) readAlias(a);
    }
}

// The receiver read first from each section, by which section a
// receiver's reads find: by the source's number for it where it has one
// (4 bytes a section: the receiver's place in the list, which every 64th
// receiver kept leads to), else by its identity text.
class SectionOwners {
public:
    // The first receiver read from r's section, and whether that is r.
    // Called for every receiver in list order.
    std::pair<ReceiverRecord*, bool> Claim(Reads& reads, ReceiverRecord& r) {
        const std::uint32_t place = count_++;
        if (place % kStride == 0) every_.push_back(&r);
        char section[kValueSize];
        NameText(r.entry, section);
        const long number = reads.source.SectionNumber(section);
        if (number < 0) {
            const auto owner = named_.emplace(reads.source.SectionIdentity(section), &r);
            return {owner.first->second, owner.second};
        }
        const auto at = static_cast<std::size_t>(number);
        if (at >= numbered_.size()) {
            // Grown by doubling, without touching what is not yet needed.
            if (at >= numbered_.capacity()) numbered_.reserve(std::max(at + 1, numbered_.capacity() * 2));
            numbered_.resize(at + 1);
        }
        if (numbered_[at] != 0) return {At(numbered_[at] - 1), false};
        numbered_[at] = place + 1;
        return {&r, true};
    }

private:
    static constexpr std::uint32_t kStride = 64;

    ReceiverRecord* At(std::uint32_t place) const {
        ReceiverRecord* r = every_[place / kStride];
        for (std::uint32_t k = place % kStride; k > 0; --k) r = r->next;
        return r;
    }

    std::uint32_t count_ = 0;
    std::vector<ReceiverRecord*> every_;   // receivers 0, 64, 128, ...
    std::vector<std::uint32_t> numbered_;  // by section number: 1 + the owner's place, or 0
    std::unordered_map<std::string, ReceiverRecord*> named_;
};

}  // namespace

LoadTexts::LoadTexts(int (*load)(void* context, int id, char* out, int size), void* context) {
    struct Item {
        int id;
        char* text;
    };
    const Item items[] = {
        {IDS_SEC_RECEIVERS, receivers},     {IDS_SEC_MANUFACTURERS, manufacturers},
        {IDS_KEY_RXID, rxId},               {IDS_KEY_OLDRXID, oldRxId},
        {IDS_KEY_L2, l2},                   {IDS_KEY_ALIASN, aliasN},
        {IDS_KEY_ALIAS, alias},             {IDS_KEY_MANUFACTURER, manufacturer},
        {IDS_KEY_PARMS, parms},             {IDS_KEY_ENABLED, enabled},
        {IDS_KEY_HOME, home},               {IDS_KEY_BBNGSCODE, bbNgsCode},
        {IDS_KEY_BBMANUFACTURER, bbManufacturer}, {IDS_KEY_BBTYPE, bbType},
        {IDS_KEY_BBMODEL, bbModel},         {IDS_DEF_EMPTY, empty},
        {IDS_DEF_LIST_END, listEnd},        {IDS_DEF_YES, yes},
        {IDS_DEF_UNKNOWN, unknown},         {IDS_DEF_NGSCODE, ngsCode},
        {IDS_BBTYPE_SINGLE, typeSingle},    {IDS_BBTYPE_CODELESS, typeCodeless},
        {IDS_BBTYPE_PPS, typePps},
    };
    for (const Item& item : items) load(context, item.id, item.text, kValueSize);
}

// The keys of a list's entries in turn: "0", then each one counted up by
// one in decimal, as FormatKey(key, "", n) forms n.
struct ListKey {
    void Next() {
        int i = length - 1;
        while (i >= 0 && text[i] == '9') text[i--] = '0';
        if (i >= 0) {
            ++text[i];
            return;
        }
        std::memmove(text + 1, text, static_cast<std::size_t>(length) + 1);
        text[0] = '1';
        ++length;
    }
    char text[kKeySize] = "0";
    int length = 1;
};

// Reads a list section's entries "0", "1", ... up to the list cap, until an
// entry ends the list; hands each entry's index and value (which a field of
// `cut` bytes will hold) to add, which returns false to end the list there.
template <class Add>
void ReadList(Reads& reads, const LoadTexts& s, const char* section, Field end, Field name,
              std::size_t cut, const Add& add) {
    ListKey key;
    char value[kValueSize];
    const HeldSection held(reads, section);
    for (int n = 0; n < kMaxListEntries; ++n, key.Next()) {
        reads.Text(section, key.text, s.listEnd, value);
        if (EndsList(value)) {
            reads.Took(end, 0);
            return;
        }
        reads.TookCut(name, value, cut);
        if (!add(n, value)) return;
    }
}

void LoadReceivers(Catalogue& c, const LoadTexts& s, ProfileSource& source,
                   LoadObserver* observer) {
    Reads reads{source, observer};

    // Phase A: the receiver list.
    ReceiverRecord** tail = &c.receivers;
    ReadList(reads, s, s.receivers, Field::ReceiverListEnd, Field::ReceiverName,
             sizeof ReceiverEntry::name, [&](int, const char* value) {
                 ReceiverRecord* r = NewReceiverRecord(c);
                 if (r == nullptr) return false;  // the list ends here, with what was read so far
                 *tail = r;
                 tail = &r->next;
                 CopyCut(r->entry.name, value, sizeof r->entry.name);
                 MakeFieldKey(r->entry.name, sizeof r->entry.name, r->nameKey);
                 std::memcpy(r->entry.parms, DefaultParms, sizeof DefaultParms);
                 return true;
             });

    // Phase B: each receiver's own section, its aliases last, while the
    // source still has that section at hand. Receivers read from the same
    // section read the same alias keys with the same results, so the first
    // one reads them and the others share its list: a load costs what the
    // file holds, not what its list entries repeat.
    const RowKeys rowKeys(s);
    const AliasKeys aliasKeys(s);
    FallbackRows fallback(c);
    SectionOwners owners;
    SectionKeys keys;
    for (ReceiverRecord** link = &c.receivers; *link != nullptr; link = &(*link)->next) {
        ReceiverRecord* r = *link;
        // Receivers of one section read the same AliasN, so the first of
        // them is the one that reads the aliases, if any.
        const auto owner = owners.Claim(reads, *r);
        if (!ReadReceiverSection(c, s, rowKeys, reads, fallback, keys, *owner.first, *r)) {
            *link = nullptr;  // the list ends before the receiver whose rows found no memory
            return;
        }
        if (r->entry.aliasCount <= 0) continue;
        if (!owner.second) {
            r->aliases = owner.first->aliases;
            r->sharesAliases = true;
            continue;
        }
        ReadAliases(c, s, aliasKeys, reads, keys, *r);
    }
}

bool ExtendedRows(const Catalogue& c, const ReceiverRecord& r, ExtendedObsParms& out) {
    out.receiverId = r.entry.id;
    std::memset(out.reserved1, 0, sizeof out.reserved1);
    const double (*own)[4] = r.rows;
    for (int row = 0; row < 10; ++row) {
        const unsigned bit = 1u << row;
        const double* from = (r.ownRows & bit)       ? *own++
                             : (c.unknownRows & bit) ? c.unknownRowValues[row]
                                                     : DefaultRows[row];
        std::memcpy(out.rows[row], from, sizeof out.rows[row]);
    }
    // A receiver lacking every row of its own had each of them read from
    // "Unknown".
    return (r.ownRows | c.unknownRows) != 0;
}

void LoadManufacturers(Catalogue& c, const LoadTexts& s, ProfileSource& source,
                       LoadObserver* observer) {
    Reads reads{source, observer};

    c.homeManufacturerId = reads.Short(s.manufacturers, s.home, 1);
    reads.Took(Field::Home, c.homeManufacturerId);
    ManufacturerNode** tail = &c.manufacturers;
    ReadList(reads, s, s.manufacturers, Field::ManufacturerListEnd, Field::ManufacturerName,
             sizeof ManufacturerEntry::name, [&](int n, const char* value) {
                 ManufacturerNode* m = NewManufacturerNode(c);
                 if (m == nullptr) return false;
                 *tail = m;
                 tail = &m->next;
                 m->entry.id = static_cast<short>(n);
                 CopyCut(m->entry.name, value, sizeof m->entry.name);
                 MakeFieldKey(m->entry.name, sizeof m->entry.name, m->key);
                 return true;
             });
}

void LinkManufacturers(Catalogue& c, const std::function<void(ReceiverRecord&)>& linked) {
    auto link = [&linked](ReceiverRecord& r, short id) {
        r.entry.manufacturerId = id;
        if (linked) linked(r);
    };
    try {
        // A table of the manufacturers' keys, each leading to the first
        // manufacturer that has it: one lookup per receiver instead of a
        // walk of the list.
        std::vector<const ManufacturerNode*> ms;
        for (const ManufacturerNode* m = c.manufacturers; m != nullptr; m = m->next) ms.push_back(m);
        OpenTable first;
        first.Reserve(ms.size());
        for (std::uint32_t p = 0; p < ms.size(); ++p) {
            first.Insert(MixHash(HashFolded(ms[p]->key)), p,
                         [&](std::uint32_t q) { return NamesEqual(ms[q]->key, ms[p]->key); });
        }
        for (ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
            // The search key of the name: at most kNameLimit - 1 bytes of it.
            char key[kNameLimit];
            MakeFieldKey(r->entry.manufacturer, kNameLimit - 1, key);
            const std::uint32_t m = first.Find(
                MixHash(HashFolded(key)), [&](std::uint32_t q) { return NamesEqual(ms[q]->key, key); });
            if (m != OpenTable::kNone) link(*r, ms[m]->entry.id);
        }
    } catch (const std::bad_alloc&) {
        // No memory for the table: the same links, walking the list.
        for (ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
            const ManufacturerNode* m = FindManufacturerByName(c.manufacturers, r->entry.manufacturer);
            if (m != nullptr) link(*r, m->entry.id);
        }
    }
}

}  // namespace qel
