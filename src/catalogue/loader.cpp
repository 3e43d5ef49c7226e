#include "catalogue/loader.h"

#include "catalogue/names.h"
#include "catalogue/numbers.h"
#include "catalogue/records.h"
#include "catalogue/strings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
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

constexpr int kKeySize = 16;      // list, row and alias keys

using Text = char[kValueSize];

// The texts one load needs, fetched from the string table once per load
// instead of once per read: the table cannot change while the module is
// loaded.
struct Strings {
    Text receivers, manufacturers, rxId, oldRxId, l2, aliasN, alias, manufacturer, parms,
        enabled, home, bbNgsCode, bbManufacturer, bbType, bbModel, empty, listEnd, yes,
        unknown, ngsCode, typeSingle, typeCodeless, typePps;

    explicit Strings(platform::Module m) {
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
        for (const Item& item : items) platform::LoadTableString(m, item.id, item.text, kValueSize);
    }
};

int ReadText(const char* section, const char* key, const char* def, char* out,
             const char* path) {
    return platform::ReadProfileString(section, key, def, out, kValueSize, path);
}

short ReadShort(const char* section, const char* key, int def, const char* path) {
    // Integers are kept by their low 16 bits.
    return static_cast<short>(
        static_cast<unsigned short>(platform::ReadProfileInt(section, key, def, path) & 0xFFFFu));
}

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

void UpperCase(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    }
}

// entry.name may fill all 20 bytes; section names and defaults need it
// terminated.
void NameText(const ReceiverEntry& entry, char* out) {
    std::memcpy(out, entry.name, sizeof entry.name);
    out[sizeof entry.name] = '\0';
}

// The row keys of section "Unknown", read at most once per load: every
// receiver without a row of its own gets the same text for it, and so the
// same values, since each row starts from its built-in values.
class FallbackRows {
public:
    // Gives the receiver row r from "Unknown"; false when that row is empty
    // there too.
    bool Apply(const Strings& s, int r, ReceiverRecord& record, const char* path) {
        if (!read_[r]) {
            char key[kKeySize];
            char value[kValueSize];
            FormatKey(key, s.parms, r);
            ReadText(s.unknown, key, s.empty, value, path);
            given_[r] = value[0] != '\0';
            std::memcpy(rows_[r], DefaultRows[r], sizeof rows_[r]);
            if (given_[r]) SplitNumbers(value, rows_[r], 4);
            read_[r] = true;
        }
        if (given_[r]) std::memcpy(record.extended.rows[r], rows_[r], sizeof rows_[r]);
        return given_[r];
    }

private:
    bool read_[10] = {};
    bool given_[10] = {};
    double rows_[10][4] = {};
};

void ReadReceiverSection(const Strings& s, FallbackRows& fallback, ReceiverRecord& r,
                         const char* path) {
    char section[kValueSize];
    char key[kKeySize];
    char value[kValueSize];
    NameText(r.entry, section);

    r.entry.id = ReadShort(section, s.rxId, 255, path);
    r.entry.oldId = ReadShort(section, s.oldRxId, 255, path);
    r.entry.aliasCount = ReadShort(section, s.aliasN, 0, path);
    platform::ReadProfileString(section, s.manufacturer, s.unknown, r.entry.manufacturer,
                                sizeof r.entry.manufacturer, path);

    ReadText(section, s.l2, s.yes, value, path);
    if (NamesEqual(value, s.yes)) r.entry.flags |= QEL_FLAG_L2;
    ReadText(section, s.enabled, s.yes, value, path);
    if (NamesEqual(value, s.yes)) r.entry.flags |= QEL_FLAG_ENABLED;

    ReadText(section, s.parms, s.empty, value, path);
    if (value[0] != '\0') SplitNumbers(value, r.entry.parms, 10);

    r.extended.receiverId = r.entry.id;
    for (int row = 0; row < 10; ++row) {
        FormatKey(key, s.parms, row);
        ReadText(section, key, s.empty, value, path);
        if (value[0] != '\0') {
            r.rowGiven[row] = true;
            SplitNumbers(value, r.extended.rows[row], 4);
        } else if (fallback.Apply(s, row, r, path)) {
            r.rowGiven[row] = true;
        }
    }

    r.blueBook.receiverId = r.entry.id;
    ReadText(section, s.bbNgsCode, s.ngsCode, value, path);
    CopyCut(r.blueBook.ngsCode, value, 3);

    ReadText(section, s.bbManufacturer, r.entry.manufacturer, value, path);
    UpperCase(value);
    CopyCut(r.blueBook.manufacturer, value, 18);

    ReadText(section, s.bbModel, section, value, path);
    UpperCase(value);
    CopyCut(r.blueBook.model, value, 8);

    const char* type = !(r.entry.flags & QEL_FLAG_L2) ? s.typeSingle
                       : r.entry.parms[4] == 0.0      ? s.typeCodeless
                                                      : s.typePps;
    ReadText(section, s.bbType, type, value, path);
    UpperCase(value);
    CopyCut(r.blueBook.type, value, 22);
}

// The alias numbers below count whose key some entry of the section may
// have, in increasing order, or false when the reads cannot list the
// section's keys. A key formed for alias a ends in a's decimal digits, and
// reads match key names by ASCII case alone, so an entry whose name does not
// end in those digits can never be read under it: the other numbers would
// only read defaults.
// Both vectors are the caller's, so that one load reuses their memory.
bool AliasNumbersPresent(const char* section, int count, const char* path,
                         std::vector<std::string_view>& names, std::vector<int>& numbers) {
    numbers.clear();
    if (!platform::ProfileKeyNames(section, path, names)) return false;
    for (std::string_view name : names) {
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

// Scratch memory of one load's alias reads.
struct AliasScratch {
    std::vector<std::string_view> names;
    std::vector<int> numbers;
};

void ReadAliases(const Strings& s, AliasScratch& scratch, ReceiverRecord& r, const char* path) {
    char section[kValueSize];
    char key[kKeySize];
    char value[kValueSize];
    NameText(r.entry, section);
    AliasNode** tail = &r.aliases;
    auto readAlias = [&](int a) {
        FormatKey(key, s.alias, a);
        ReadText(section, key, s.listEnd, value, path);
        if (EndsList(value)) return;
        AliasNode* node = NewAliasNode();
        if (node == nullptr) return;  // this alias is lost; the next may still fit
        *tail = node;
        tail = &node->next;
        node->entry.receiverId = r.entry.id;
        node->entry.index = static_cast<short>(a);
        CopyCut(node->entry.text, value, sizeof node->entry.text);
        MakeFieldKey(node->entry.text, sizeof node->entry.text, node->key);
    };
    if (AliasNumbersPresent(section, r.entry.aliasCount, path, scratch.names, scratch.numbers)) {
        for (int a : scratch.numbers) readAlias(a);
    } else {
        for (int a = 0; a < r.entry.aliasCount; ++a) readAlias(a);
    }
}

// Which section a receiver's reads find: the same text for two receivers
// whose reads are answered alike.
std::string SectionIdentity(const ReceiverRecord& r, const char* path) {
    char section[kValueSize];
    NameText(r.entry, section);
    return platform::ProfileSectionIdentity(section, path);
}

}  // namespace

void LoadReceivers(Catalogue& c, platform::Module module, const char* path) {
    const Strings s(module);
    char key[kKeySize];
    char value[kValueSize];

    // Phase A: the receiver list.
    ReceiverRecord** tail = &c.receivers;
    for (int n = 0; n < kMaxListEntries; ++n) {
        FormatKey(key, "", n);
        ReadText(s.receivers, key, s.listEnd, value, path);
        if (EndsList(value)) break;
        ReceiverRecord* r = NewReceiverRecord();
        if (r == nullptr) break;  // the list ends here, with what was read so far
        *tail = r;
        tail = &r->next;
        CopyCut(r->entry.name, value, sizeof r->entry.name);
        MakeFieldKey(r->entry.name, sizeof r->entry.name, r->nameKey);
        std::memcpy(r->entry.parms, DefaultParms, sizeof DefaultParms);
        std::memcpy(r->extended.rows, DefaultRows, sizeof DefaultRows);
    }

    // Phase B: each receiver's own section.
    FallbackRows fallback;
    for (ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        ReadReceiverSection(s, fallback, *r, path);
    }

    // Phase C: aliases. Receivers read from the same section read the same
    // keys with the same results, so the first one reads them and the
    // others share its list: a load costs what the file holds, not what its
    // list entries repeat.
    std::unordered_map<std::string, ReceiverRecord*> owners;
    AliasScratch scratch;
    for (ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        if (r->entry.aliasCount <= 0) continue;
        const auto owner = owners.emplace(SectionIdentity(*r, path), r);
        if (!owner.second) {
            r->aliases = owner.first->second->aliases;
            r->sharesAliases = true;
            continue;
        }
        ReadAliases(s, scratch, *r, path);
    }
}

void LoadManufacturers(Catalogue& c, platform::Module module, const char* path) {
    const Strings s(module);
    char key[kKeySize];
    char value[kValueSize];

    c.homeManufacturerId = ReadShort(s.manufacturers, s.home, 1, path);
    ManufacturerNode** tail = &c.manufacturers;
    for (int n = 0; n < kMaxListEntries; ++n) {
        FormatKey(key, "", n);
        ReadText(s.manufacturers, key, s.listEnd, value, path);
        if (EndsList(value)) break;
        ManufacturerNode* m = NewManufacturerNode();
        if (m == nullptr) break;
        *tail = m;
        tail = &m->next;
        m->entry.id = static_cast<short>(n);
        CopyCut(m->entry.name, value, sizeof m->entry.name);
        MakeFieldKey(m->entry.name, sizeof m->entry.name, m->key);
    }
}

void LinkManufacturers(Catalogue& c) {
    for (ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        const ManufacturerNode* m = FindManufacturerByName(c.manufacturers, r->entry.manufacturer);
        if (m != nullptr) r->entry.manufacturerId = m->entry.id;
    }
}

}  // namespace qel
