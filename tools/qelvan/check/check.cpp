// The checker runs the library's own loader over the file, through a
// profile source that records every read (section, key, default, size, the
// value and the line it came from) and what the loader made of it. Its
// view of the catalogue is what that loader built; every finding compares
// that record, and the file's structure, with what the text most likely
// meant.
#include "check/check.h"

#include "check/record.h"
#include "text.h"

#include "catalogue/loader.h"
#include "catalogue/names.h"
#include "catalogue/numbers.h"
#include "catalogue/records.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

namespace qelvan {
namespace {

using Section = qel::ProfileFile::Section;
using Entry = qel::ProfileFile::Entry;

// How the library reads the file: the loader's limits.
constexpr int kValueSize = qel::kValueSize;  // every text value: 127 characters count
// An integer read converts what a string read of this size gives: its first
// 29 characters (the profile functions' own limit).
constexpr int kIntReadSize = 30;
constexpr std::size_t kNameWidth = sizeof(ReceiverEntry::name);
constexpr std::size_t kAliasWidth = sizeof(AliasEntry::text);
constexpr int kLastListKey = qel::kMaxListEntries - 1;
constexpr int kParmCount = sizeof(ReceiverEntry::parms) / sizeof(double);
constexpr int kRowValues = sizeof(ExtendedObsParms::rows[0]) / sizeof(double);
constexpr std::size_t kMaxListed = 5;  // names quoted in one message before "..."

// The loader's section names, keys and defaults.
const qel::LoadTexts& Texts() { return LoaderTexts(); }

const char* const kReceivers = Texts().receivers;
const char* const kManufacturers = Texts().manufacturers;
const char* const kUnknown = Texts().unknown;
const char* const kHomeKey = Texts().home;

// ---- Name keys: the library's own ----------------------------------------

// The key of a stored field: the text cut to the field's width.
std::string FieldKey(const std::string& text, std::size_t width) {
    std::vector<char> key(width + 1);
    qel::MakeFieldKey(text.c_str(), width, key.data());
    return key.data();
}

// The key a search makes from its text: at most limit - 1 bytes count.
std::string SearchKey(const std::string& text, std::size_t limit) {
    std::vector<char> key(limit);
    return qel::MakeSearchKey(text.c_str(), static_cast<int>(limit), key.data());
}

// Name keys, section names and key names all match with ASCII case folded.
bool NamesEqual(std::string_view a, std::string_view b) {
    return qel::NamesEqual(std::string(a).c_str(), std::string(b).c_str());
}

// A name with ASCII case folded, as a hash key that matches as NamesEqual does.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        c = qel::FoldAscii(c);
    return folded;
}

// ---- Key names -------------------------------------------------------------

// The number of a list key as "%d" writes it (no sign, no leading zero), or
// -1 for any other text.
int ListIndex(std::string_view s) {
    if (s.empty() || s.size() > 5 || (s.size() > 1 && s[0] == '0')) return -1;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n <= kLastListKey ? n : -1;
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasStem(std::string_view name, std::string_view stem) {
    return name.size() > stem.size() && NamesEqual(name.substr(0, stem.size()), stem);
}

// "Alias<N>" -> N; -1 for an alias-like key the library never forms
// ("Alias01"); -2 for any other key.
int AliasIndex(std::string_view name) {
    const std::string_view stem = Texts().alias;
    if (!HasStem(name, stem)) return -2;
    std::string_view rest = name.substr(stem.size());
    if (!AllDigits(rest)) return -2;
    return ListIndex(rest);
}

// "Parms<r>" for r 0 to 9 -> r; -1 for "Parms10", "Parms01" and the like;
// -2 for any other key.
int RowIndex(std::string_view name) {
    const std::string_view stem = Texts().parms;
    if (!HasStem(name, stem)) return -2;
    std::string_view rest = name.substr(stem.size());
    if (!AllDigits(rest)) return -2;
    return rest.size() == 1 ? rest[0] - '0' : -1;
}

// The keys of a receiver's section, for "did you mean" fixes.
const char* const kReceiverKeys[] = {
    Texts().rxId,      Texts().oldRxId,        Texts().aliasN,  Texts().manufacturer,
    Texts().l2,        Texts().enabled,        Texts().parms,   Texts().bbNgsCode,
    Texts().bbManufacturer, Texts().bbModel,   Texts().bbType};

std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            std::size_t same = qel::FoldAscii(a[i - 1]) == qel::FoldAscii(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + same});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The receiver key a misspelt one most likely meant, or "".
std::string NearestReceiverKey(std::string_view name) {
    std::string best;
    std::size_t bestDistance = 3;
    for (const char* k : kReceiverKeys) {
        std::size_t d = EditDistance(name, k);
        if (d < bestDistance) best = k, bestDistance = d;
    }
    return best;
}

// ---- Numbers ---------------------------------------------------------------

// A list value's tokens, as the loader splits it.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> tokens;
    const char* p = value.c_str();
    const char* start = nullptr;
    std::size_t len = 0;
    while (qel::NextNumberToken(p, start, len))
        tokens.emplace_back(start, len);
    return tokens;
}

// How the library reads a token: its number, and whether the number's form
// covers the token (trailing blanks aside) or the rest is ignored.
struct TokenReading {
    double value = 0.0;
    bool whole = false;
};

TokenReading ReadToken(const std::string& token) {
    std::size_t used = 0;
    TokenReading reading;
    reading.value = qel::ReadNumber(token.data(), token.size(), &used);
    reading.whole = used > 0 && std::all_of(token.begin() + static_cast<std::ptrdiff_t>(used),
                                            token.end(), [](char c) {
                                                return c == ' ' || (c >= 9 && c <= 13);
                                            });
    return reading;
}

// A whole number as written in decimal ("-12", "+7"), or nothing.
std::optional<long long> DecimalInteger(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (!AllDigits(std::string_view(text).substr(i))) return std::nullopt;
    long long v = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        v = v * 10 + (text[k] - '0');
        if (v > 1000000000000LL) break;  // far out of range already
    }
    return text[0] == '-' ? -v : v;
}

// "Alias1, Alias3, Alias4" with at most kMaxListed names, then "...".
// total is how many there are, when names holds only the first of them.
std::string NameList(const std::vector<std::string>& names, std::size_t total = 0) {
    total = std::max(total, names.size());
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kMaxListed; ++i) {
        if (i > 0) out += ", ";
        out += names[i];
    }
    if (total > kMaxListed) out += ", ... (" + std::to_string(total) + " in all)";
    return out;
}

// A fixed-width text field up to its first zero byte.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// ---- What the loader builds ------------------------------------------------

struct Listed {
    int index = 0;      // the list key's number
    std::string value;  // as read, at most 127 characters
    int line = 0;
};

struct Alias {
    int index = 0;
    std::string written;  // the value as read
    std::string key;      // the key of the stored 40-byte text
    int line = 0;
};

struct Receiver {
    const qel::ReceiverRecord* record = nullptr;  // what the loader built
    Listed listed;
    std::string name;  // the stored 20-byte name, which is also its section's name
    std::string nameKey;
    const Section* section = nullptr;
    short id = 255;
    short oldId = 255;
    short aliasCount = 0;
    bool l2 = true;
    std::string manufacturer;
    int manufacturerId = 0;
    std::vector<Alias> aliases;
    // The earlier receiver that reads the same section, or npos.
    std::size_t sharesWith = std::string::npos;
};

struct Manufacturer {
    Listed listed;
    std::string name;
    std::string key;
};

class Checker {
public:
    // bytes, when given, are the file's content, for what the reader's
    // structure does not show.
    Checker(const qel::ProfileFile& profile, std::string file, std::string_view bytes = {})
        : profile_(profile), record_(profile), file_(std::move(file)), bytes_(bytes) {}

    std::vector<Finding> Run() {
        CheckMark();
        CheckStructure();
        receiverList_ = ReadList(kReceivers, "receiver", &unreadReceivers_);
        std::vector<Listed> unreadManufacturers;
        manufacturerList_ = ReadList(kManufacturers, "manufacturer", &unreadManufacturers);
        LoadManufacturers();
        LoadReceivers();
        for (std::size_t i = 0; i < receivers_.size(); ++i)
            CheckReceiver(i);
        CheckNamesAndIds();
        CheckSections();
        CheckComments();
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
        return std::move(findings_);
    }

private:
    // ---- Reads of the text as written, beside the loader's own ----

    std::string Read(const std::string& section, const std::string& key, const char* def,
                     int size = kValueSize) const {
        std::vector<char> buffer(static_cast<std::size_t>(size));
        int n = profile_.GetString(section.c_str(), key.c_str(), def, buffer.data(), size);
        return std::string(buffer.data(), static_cast<std::size_t>(n));
    }

    // The whole value, however long, to tell what the loader's buffer cut off.
    std::string ReadWhole(const std::string& section, const std::string& key) const {
        const Entry* e = profile_.FindEntry(section, key);
        int size = e ? static_cast<int>(e->value.size()) + 2 : 2;
        return Read(section, key, "", size);
    }

    const Entry* Find(const std::string& section, const std::string& key) const {
        return profile_.FindEntry(section, key);
    }

    // The line of a key, else of its section, else 0.
    int LineOf(const std::string& section, const std::string& key) const {
        if (const Entry* e = Find(section, key)) return e->line;
        if (const Section* s = profile_.FindSection(section)) return s->line;
        return 0;
    }

    void Add(int line, const std::string& section, const std::string& key, FindingKind kind,
             std::string effect, std::string fix) {
        findings_.push_back(
            {file_, line, section, key, KindName(kind), std::move(effect), std::move(fix)});
    }

    // ---- The file's structure: what the reader never hands out ----

    // The file's lines as the reader counts them: CR LF, CR and LF each end one.
    static std::vector<std::string_view> SplitLines(std::string_view bytes) {
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            std::size_t end = bytes.find_first_of("\r\n", start);
            if (end == std::string_view::npos) end = bytes.size();
            lines.push_back(bytes.substr(start, end - start));
            start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        return lines;
    }

    static std::string_view Trimmed(std::string_view text) {
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!text.empty() && blank(text.front())) text.remove_prefix(1);
        while (!text.empty() && blank(text.back())) text.remove_suffix(1);
        return text;
    }

    // A UTF-8 byte-order mark before a section header on line 1: the
    // library reads the three bytes as the start of the line, so the line is
    // no header and the lines after it, up to the next header, belong to no
    // section.
    void CheckMark() {
        static constexpr std::string_view kMark = "\xEF\xBB\xBF";
        if (bytes_.substr(0, kMark.size()) != kMark) return;
        const std::vector<std::string_view> lines = SplitLines(bytes_);
        const std::string_view first = Trimmed(lines[0].substr(kMark.size()));
        const std::size_t close = first.rfind(']');
        if (first.empty() || first[0] != '[' || close == std::string_view::npos) return;
        const std::string name(Trimmed(first.substr(1, close - 1)));
        const int next = profile_.Sections().empty() ? static_cast<int>(lines.size()) + 1
                                                     : profile_.Sections().front().line;
        std::size_t keys = 0;
        for (int l = 2; l < next; ++l) {
            const std::string_view line = Trimmed(lines[static_cast<std::size_t>(l - 1)]);
            if (!line.empty() && line[0] != ';') ++keys;
        }
        std::string effect =
            "the file starts with a UTF-8 byte-order mark (the bytes EF BB BF), which the "
            "library, like the Windows profile functions, does not skip: line 1 reads as those "
            "bytes followed by " +
            Quoted(std::string(first)) +
            ", which is no section header, so the library does not see [" + name + "]";
        if (keys > 0)
            effect += ", and the " + Plural(keys, "key line", "key lines") + " after it (line" +
                      (next - 2 > 1 ? "s 2 to " + std::to_string(next - 1) : std::string(" 2")) +
                      ") belong to no section and are never read";
        if (profile_.FindSection(name) == nullptr) {
            hidden_ = name;
            if (NamesEqual(name, kReceivers)) effect += "; the catalogue has no receivers";
            if (NamesEqual(name, kManufacturers))
                effect += "; the catalogue has no manufacturers, and the home manufacturer id is 1";
        }
        Add(1, name, "", FindingKind::ByteOrderMark, effect,
            "save the file without the byte-order mark (as ANSI text, or UTF-8 without a "
            "signature)");
    }

    // A NUL byte ends a name where it stands, so a blank before it stays at
    // the name's end; every read trims the names it asks for, so no read
    // finds such a section or key. found is what a read of the name finds.
    template <class Named>
    static bool Unreadable(const Named* found, std::string_view name) {
        return found == nullptr || found->name.size() != name.size();
    }

    void ReportUnreadable(int line, const std::string& section, const std::string& key) {
        Add(line, section, key, key.empty() ? FindingKind::UnlistedSection : FindingKind::UnusedKey,
            std::string(key.empty() ? "the section's" : "the key's") + " name " +
                Quoted(key.empty() ? section : key) +
                " ends in a blank before a NUL byte, and reads trim the names they ask for, so "
                "no read finds this " +
                (key.empty() ? "section" : "line"),
            "remove the NUL byte from the line; the file may not be a text file");
    }

    void CheckStructure() {
        for (const Section& s : profile_.Sections()) {
            const Section* first = profile_.FindSection(s.name);
            const std::string name(s.name);
            if (Unreadable(first, s.name)) {
                ReportUnreadable(s.line, name, "");
                continue;
            }
            if (first != &s) {
                Add(s.line, name, "", FindingKind::DuplicateSection,
                    "[" + name + "] appears again (first at line " + std::to_string(first->line) +
                        "); only the first is read, so the " +
                        Plural(s.entries.size(), "key here is", "keys here are") + " never read",
                    "merge these keys into the [" + name + "] at line " +
                        std::to_string(first->line));
                continue;
            }
            // For each name, where it comes second: the line that a line
            // without '=' of that name hides.
            std::unordered_map<std::string, std::size_t> firstAt, secondAt;
            for (std::size_t i = 0; i < s.entries.size(); ++i) {
                const std::string folded = Folded(s.entries[i].name);
                if (!firstAt.emplace(folded, i).second) secondAt.emplace(folded, i);
            }
            for (const Entry& e : s.entries) {
                const std::string key(e.name);
                const Entry* winner = profile_.FindEntry(s.name, e.name);
                if (Unreadable(winner, e.name)) {
                    ReportUnreadable(e.line, name, key);
                } else if (winner != &e) {
                    Add(e.line, name, key, FindingKind::DuplicateKey,
                        "line " + std::to_string(winner->line) + " already gives " + Quoted(key) +
                            " in this section and the first one wins, so this line is never read",
                        "keep one " + Quoted(key) + " line in [" + name + "]");
                } else if (!e.hasValue) {  // a key then reads as missing
                    std::string effect =
                        "a line without '=' gives no value: the library reads its default for " +
                        Quoted(key);
                    const auto hidden = secondAt.find(Folded(e.name));
                    if (hidden != secondAt.end())
                        effect += ", and the " + Quoted(key) + " line " +
                                  std::to_string(s.entries[hidden->second].line) +
                                  " is hidden by it";
                    Add(e.line, name, key, FindingKind::NoValueLine, effect,
                        "write " + Quoted(key + "=<value>") + " or delete the line");
                }
            }
        }
    }

    // ---- Lists: [Receivers] and [Manufacturers] ----

    // The list as the loader reads it; entries past its end go to unreadOut.
    std::vector<Listed> ReadList(const char* section, const char* what,
                                 std::vector<Listed>* unreadOut) {
        const bool receivers = section == kReceivers;
        const qel::Field entryField =
            receivers ? qel::Field::ReceiverName : qel::Field::ManufacturerName;
        const qel::Field endField =
            receivers ? qel::Field::ReceiverListEnd : qel::Field::ManufacturerListEnd;
        std::vector<Listed> list;
        int stop = kLastListKey + 1;
        for (const ProfileRead& read : record_.Reads()) {
            if (read.field == entryField)
                list.push_back({std::atoi(read.key->c_str()), *read.value,
                                read.line ? read.line : LineOf(section, *read.key)});
            else if (read.field == endField)
                stop = std::atoi(read.key->c_str());
        }
        const Section* s = profile_.FindSection(section);
        if (s == nullptr) return list;

        // The keys of the section that no read took: past the list's end,
        // or keys the list never forms.
        std::vector<std::string> unread;
        int firstUnreadLine = 0;
        std::string firstUnreadKey;
        for (const Entry& e : s->entries) {
            // Duplicates and lines without '=' are reported already.
            if (profile_.FindEntry(s->name, e.name) != &e || !e.hasValue ||
                record_.LineRead(e.line))
                continue;
            const std::string key(e.name);
            int index = ListIndex(e.name);
            if (index > stop) {
                std::string value = Read(section, key, ".");
                if (!value.empty() && value[0] == '.') continue;  // an end mark of its own
                unread.push_back(key + "=" + value);
                unreadOut->push_back({index, value, e.line});
                if (firstUnreadLine == 0 || e.line < firstUnreadLine)
                    firstUnreadLine = e.line, firstUnreadKey = key;
            } else {
                std::string why =
                    AllDigits(e.name)
                        ? "list keys are 0, 1, 2 ... up to 32767, written without leading zeros"
                        : "[" + std::string(section) + "] holds only the list keys 0, 1, 2 ...";
                if (!receivers) why += " and " + std::string(kHomeKey);
                Add(e.line, section, key, FindingKind::UnusedKey,
                    Quoted(key) + " is never read: " + why,
                    "renumber it as the next list key or delete it");
            }
        }
        if (!unread.empty()) {
            const std::string stopKey = std::to_string(stop);
            const Entry* stopEntry = Find(section, stopKey);
            if (stopEntry != nullptr && !stopEntry->hasValue)
                stopEntry = nullptr;  // reads as missing
            std::string why = stopEntry ? "its value starts with '.', the end mark"
                                        : "there is no key " + stopKey;
            int line = stopEntry ? stopEntry->line : firstUnreadLine;
            Add(line, section, stopEntry ? stopKey : firstUnreadKey, FindingKind::ListCut,
                "the " + std::string(what) + " list ends at key " + stopKey + " (" + why +
                    "), so " + Plural(unread.size(), "entry is", "entries are") +
                    " never read: " + NameList(unread),
                stopEntry ? "give key " + stopKey +
                                " a name that does not start with '.', or delete it and renumber "
                                "the keys after it"
                          : "number the entries 0, 1, 2 ... without a gap");
        } else if (list.empty()) {
            // Key 0 is missing, or its value starts with the end mark.
            const Entry* zero = Find(section, "0");
            if (zero != nullptr && !zero->hasValue) zero = nullptr;  // reads as missing
            Add(zero ? zero->line : s->line, section, zero ? "0" : "", FindingKind::EmptyList,
                (zero ? "key 0, " + Quoted(Read(section, "0", ".")) +
                            ", starts with '.', the end mark, so the list ends before its first "
                            "entry"
                      : "[" + std::string(section) + "] has no key 0") +
                    ", and the catalogue has no " + what + "s",
                zero ? "give key 0 a name that does not start with '.'"
                     : "list the " + std::string(what) + "s as 0=<name>, 1=<name>, ...");
        }
        for (const Listed& l : list)
            if (l.value.empty())
                Add(l.line, section, std::to_string(l.index), FindingKind::EmptyName,
                    "an empty value still makes an entry: a " + std::string(what) +
                        " with an empty name",
                    "write the " + std::string(what) +
                        "'s name, or delete the key and renumber the keys after it");
        return list;
    }

    // ---- Integers and flags ----

    // An integer key the loader stored as stored.
    void CheckInteger(const std::string& section, const char* key, int def, short stored) {
        const Entry* e = Find(section, key);
        if (e == nullptr || !e->hasValue) return;
        const std::string text = Read(section, key, "");
        // What the integer read converts: a string read of its buffer's size.
        const std::string converted = Read(section, key, "", kIntReadSize);
        const std::optional<long long> v = DecimalInteger(converted);
        if (const std::size_t semicolon = text.find(';'); semicolon != std::string::npos) {
            AddComment(e->line, section, key, text, "the number read is " +
                                                        std::to_string(stored));
        } else if (text.empty()) {
            Add(e->line, section, key, FindingKind::IntegerForm,
                "the value is empty, so the library uses the default " + std::to_string(def),
                "write the number, or delete the line to keep the default");
        } else if (!DecimalInteger(text)) {
            Add(e->line, section, key, FindingKind::IntegerForm,
                Quoted(text) + " is not a whole number in decimal: the library reads it as " +
                    std::to_string(stored),
                "write a whole number in decimal");
        } else if (converted != text) {
            Add(e->line, section, key, FindingKind::IntegerForm,
                Quoted(text) + " has " + std::to_string(text.size()) +
                    " characters and an integer read converts only " + Quoted(converted) +
                    ", so the value is read as " + std::to_string(stored) + ", not as written",
                "write the number in at most " + std::to_string(kIntReadSize - 1) +
                    " characters, without leading zeros or quotes");
        } else if (*v < -32768 || *v > 32767) {
            Add(e->line, section, key, FindingKind::IntegerRange,
                Quoted(text) + " is outside -32768..32767: it is stored by its low 16 bits, as " +
                    std::to_string(stored),
                "use a number from -32768 to 32767");
        }
    }

    // A flag key the loader set or left clear.
    void CheckFlag(const std::string& section, const char* key, const char* meaning, bool set) {
        const std::string value = Read(section, key, Texts().yes);
        const Entry* e = Find(section, key);
        if (e == nullptr || !e->hasValue || set) return;
        if (value.find(';') != std::string::npos)
            AddComment(e->line, section, key, value,
                       "the flag is clear, so the receiver " + std::string(meaning));
        else if (!NamesEqual(value, "No"))
            Add(e->line, section, key, FindingKind::FlagValue,
                Quoted(value) +
                    " is neither Yes nor No: only Yes (in any case) sets the flag, so the "
                    "receiver " +
                    meaning,
                "write " + std::string(key) + "=Yes or " + key + "=No");
    }

    // A ';' after a value starts no comment: the text after it is part of
    // the value. consequence says what the loader made of the value.
    void AddComment(int line, const std::string& section, const std::string& key,
                    const std::string& value, const std::string& consequence) {
        if (!commented_.insert(line).second) return;  // a section read for several receivers
        Add(line, section, key, FindingKind::InlineComment,
            "a ';' after a value starts no comment, so the text after it is part of the value: "
            "the value is " + Quoted(value) + "; " + consequence,
            "put the comment on a line of its own that starts with ';', and write the value "
            "alone: " + Quoted(key + "=" + TrimRight(value.substr(0, value.find(';')))));
    }

    // Every text value the loader stored that holds a ';'.
    void CheckComments() {
        for (const ProfileRead& read : record_.Reads()) {
            if (read.line == 0 || read.size == 0) continue;
            const std::string& section = *read.section;
            const std::string& key = *read.key;
            std::string consequence;
            switch (read.field) {
            case qel::Field::ReceiverName:
                consequence = "the receiver's name, and the section read for it, is " +
                              Quoted(read.value->substr(0, static_cast<std::size_t>(read.amount)));
                break;
            case qel::Field::ManufacturerName:
                consequence = "the manufacturer's name is " +
                              Quoted(read.value->substr(0, static_cast<std::size_t>(read.amount)));
                break;
            case qel::Field::Alias:
                consequence = "the alias is stored as " +
                              Quoted(read.value->substr(0, static_cast<std::size_t>(read.amount))) +
                              " with the key " +
                              Quoted(FieldKey(*read.value, kAliasWidth)) +
                              ", so a lookup for " +
                              Quoted(TrimRight(read.value->substr(0, read.value->find(';')))) +
                              " does not find it";
                break;
            case qel::Field::Manufacturer:
                consequence = "the receiver's manufacturer is " + Quoted(*read.value);
                break;
            case qel::Field::NgsCode:
            case qel::Field::BlueBookMaker:
            case qel::Field::BlueBookModel:
            case qel::Field::BlueBookType:
                consequence = "the Blue Book field keeps the first " +
                              Plural(static_cast<std::size_t>(read.amount), "character",
                                     "characters") +
                              " of it, upper-cased except for the NGS code";
                break;
            default:
                continue;  // number lists use ';' as their separator; flags are checked apart
            }
            const std::string whole = ReadWhole(section, key);
            if (whole.find(';') != std::string::npos)
                AddComment(read.line, section, key, whole, consequence);
        }
    }

    // ---- Number lists: "Parms" and the row keys ----

    void CheckNumbers(const std::string& section, const std::string& key, int limit, bool row) {
        const Entry* e = Find(section, key);
        if (e == nullptr || !e->hasValue) return;
        const std::string value = Read(section, key, "");
        const std::string whole = ReadWhole(section, key);
        if (whole.size() > value.size())
            Add(e->line, section, key, FindingKind::ValueCut,
                "the value has " + std::to_string(whole.size()) +
                    " characters and only the first 127 are read; the numbers after them are lost",
                "write the numbers with fewer digits");
        const std::vector<std::string> tokens = SplitList(value);
        if (tokens.empty()) {
            if (!value.empty())
                Add(e->line, section, key, FindingKind::NoNumbers,
                    row ? "the value holds no number: the row keeps its built-in values, yet "
                          "counts as given in "
                          "the file, so the receiver no longer reports that all rows are built-in "
                          "(result 6)"
                        : "the value holds no number, so the parameters keep their built-in values",
                    "write the numbers separated by ';', or delete the line");
            return;
        }
        std::vector<std::string> bad;
        for (std::size_t i = 0; i < tokens.size() && i < static_cast<std::size_t>(limit); ++i) {
            const TokenReading t = ReadToken(tokens[i]);
            if (!t.whole)
                bad.push_back(Quoted(tokens[i]) + " reads as " + FormatNumber(t.value));
            else if (std::isinf(t.value))
                bad.push_back(Quoted(tokens[i]) + " is too large and reads as " +
                              std::string(t.value < 0 ? "-" : "") + "infinity");
        }
        if (!bad.empty())
            Add(e->line, section, key, FindingKind::NumberToken,
                "not every token is a number: " + NameList(bad),
                "write each value as a decimal number such as 0.24 or 2.4e-1, separated by ';'");
        if (tokens.size() > static_cast<std::size_t>(limit)) {
            std::vector<std::string> extra;
            for (std::size_t i = static_cast<std::size_t>(limit); i < tokens.size(); ++i)
                extra.push_back(Quoted(tokens[i]));
            Add(e->line, section, key, FindingKind::ExtraTokens,
                Plural(tokens.size(), "number is", "numbers are") + " given and only the first " +
                    std::to_string(limit) + " are read; ignored: " + NameList(extra),
                "give at most " + std::to_string(limit) + " numbers");
        }
    }

    // A text value that the loader reads into a buffer of size bytes and
    // cuts to cut characters; consequence says what the cut value leads to.
    // A text value that the loader cut into a field: the read tells the
    // buffer's size and the bytes kept.
    void CheckCut(const std::string& section, const char* key, const char* field,
                  const std::string& consequence = "") {
        const Entry* e = Find(section, key);
        const ProfileRead* read = record_.Find(section, key);
        if (e == nullptr || !e->hasValue || read == nullptr || read->line != e->line) return;
        const std::size_t kept = static_cast<std::size_t>(read->amount);
        const std::string stored = read->value->substr(0, kept);
        const std::string whole = ReadWhole(section, key);
        if (stored == whole) return;
        // The field's cut when the loader cut the value, else the buffer's.
        const int size = read->size;
        const std::size_t cut =
            kept < read->value->size() ? kept : static_cast<std::size_t>(size - 1);
        std::string effect = "the " + std::string(field) + " keeps " +
                             Plural(stored.size(), "character", "characters") + ": " +
                             Quoted(stored);
        // A quoted value that fills the buffer loses a character of its own.
        if (stored.size() < std::min(whole.size(), cut))
            effect += ", as a quoted value that fills the library's " + std::to_string(size) +
                      "-byte buffer loses its last character";
        Add(e->line, section, key, FindingKind::ValueCut, effect + consequence,
            whole.size() <= cut ? std::string("write the value without quotes")
                                : "shorten the value to at most " + std::to_string(cut) +
                                      " characters");
    }

    // ---- Manufacturers ----

    void LoadManufacturers() {
        const Section* s = profile_.FindSection(kManufacturers);
        if (s == nullptr && !NamesEqual(hidden_, kManufacturers)) {
            Add(0, kManufacturers, "", FindingKind::MissingSection,
                "there is no [Manufacturers] section, so the catalogue has no manufacturers: every "
                "receiver gets manufacturer id 0, the home manufacturer id is 1, so no receiver "
                "is a home receiver, and qel_Initialize "
                "reports 1",
                "add [Manufacturers] with Corvane=<home id> and 0=<name>, 1=<name>, ...");
        }
        home_ = record_.Home();
        CheckInteger(kManufacturers, kHomeKey, 1, home_);
        const qel::ManufacturerNode* node = record_.Manufacturers();
        for (const Listed& l : manufacturerList_) {
            Manufacturer m{l, FieldText(node->entry.name), node->key};
            node = node->next;
            const std::string key = std::to_string(l.index);
            if (m.key.size() == kNameWidth) {
                Add(l.line, kManufacturers, key, FindingKind::ManufacturerName,
                    "the name's key " + Quoted(m.key) +
                        " has 20 characters and a manufacturer search keeps "
                        "at most 19, so no receiver is ever linked to it and it is never found by "
                        "name",
                    "shorten the name to at most 19 characters, blanks not counted");
            } else if (l.value.size() > kNameWidth) {
                Add(l.line, kManufacturers, key, FindingKind::ManufacturerName,
                    "the name is cut to its first 20 characters, " + Quoted(m.name),
                    "shorten the name to at most 19 characters");
            }
            const auto first = manufacturerByKey_.emplace(Folded(m.key), manufacturers_.size());
            if (!first.second) {
                const Manufacturer& earlier = manufacturers_[first.first->second];
                Add(l.line, kManufacturers, key, FindingKind::ShadowedManufacturer,
                    "entry " + std::to_string(earlier.listed.index) + ", " + Quoted(earlier.name) +
                        ", has the same name, and receivers are linked to it, never to this one",
                    "give each manufacturer one entry");
            }
            manufacturers_.push_back(std::move(m));
        }
        if (!manufacturers_.empty() &&
            (home_ < 0 || home_ >= static_cast<int>(manufacturers_.size()))) {
            Add(LineOf(kManufacturers, kHomeKey), kManufacturers, kHomeKey,
                FindingKind::HomeManufacturer,
                "no manufacturer has id " + std::to_string(home_) +
                    ", so no receiver counts as a home receiver: the old-id lookup and the home "
                    "list find nothing",
                "set Corvane to the list key of the home manufacturer");
        }
    }

    // The manufacturer the loader links a receiver to, or null for none.
    const Manufacturer* LinkManufacturer(const qel::ReceiverRecord& r) const {
        if (!record_.Linked(&r)) return nullptr;
        return &manufacturers_[static_cast<std::size_t>(r.entry.manufacturerId)];
    }

    // ---- Receivers ----

    void LoadReceivers() {
        const qel::ReceiverRecord* record = record_.Receivers();
        for (const Listed& l : receiverList_) {
            Receiver r;
            r.record = record;
            record = record->next;
            r.listed = l;
            r.name = FieldText(r.record->entry.name);
            r.nameKey = r.record->nameKey;
            r.section = profile_.FindSection(r.name);
            receivers_.push_back(std::move(r));
        }
    }

    void CheckReceiver(std::size_t index) {
        Receiver& r = receivers_[index];
        const std::string listKey = std::to_string(r.listed.index);
        CheckNameLength(r, listKey);
        const std::string& sec = r.name;
        if (r.section == nullptr) {
            std::string effect =
                "no section [" + r.name + "]: the receiver gets id 255 and every built-in value";
            std::string fix =
                "add a section [" + r.name + "] with its RxId, Manufacturer and other keys";
            if (r.listed.value.size() > kNameWidth &&
                profile_.FindSection(r.listed.value) != nullptr) {
                effect += "; the section [" + r.listed.value +
                          "] is not read because the name is cut to 20 characters";
                fix =
                    "shorten the name, in [Receivers] and in its section header, to at most 19 "
                    "characters";
            }
            Add(r.listed.line, kReceivers, listKey, FindingKind::NoSection, effect, fix);
        } else {
            // A section that several list entries name is read alike for
            // each: check it once and give the others what the first got.
            const auto owner = sectionOwner_.emplace(r.section, index);
            if (!owner.second) {
                const Receiver& first = receivers_[owner.first->second];
                r.sharesWith = owner.first->second;
                r.id = first.id;
                r.oldId = first.oldId;
                r.aliasCount = first.aliasCount;
                r.l2 = first.l2;
                r.manufacturer = first.manufacturer;
                r.manufacturerId = first.manufacturerId;
                r.aliases = first.aliases;
                return;
            }
        }

        const ReceiverEntry& entry = r.record->entry;
        r.id = entry.id;
        r.oldId = entry.oldId;
        r.aliasCount = entry.aliasCount;
        r.manufacturer = FieldText(entry.manufacturer);
        r.l2 = (entry.flags & QEL_FLAG_L2) != 0;
        CheckInteger(sec, Texts().rxId, 255, r.id);
        CheckInteger(sec, Texts().oldRxId, 255, r.oldId);
        CheckInteger(sec, Texts().aliasN, 0, r.aliasCount);
        CheckFlag(sec, Texts().l2, "counts as single-frequency (no L2)", r.l2);
        CheckFlag(sec, Texts().enabled, "is disabled", (entry.flags & QEL_FLAG_ENABLED) != 0);
        CheckNumbers(sec, Texts().parms, kParmCount, false);
        for (int row = 0; row < 10; ++row)
            CheckNumbers(sec, Texts().parms + std::to_string(row), kRowValues, true);
        CheckCut(sec, Texts().bbNgsCode, "Blue Book NGS code");
        CheckCut(sec, Texts().bbManufacturer, "Blue Book manufacturer");
        CheckCut(sec, Texts().bbType, "Blue Book type");
        CheckCut(sec, Texts().bbModel, "Blue Book model");

        const Manufacturer* linked = LinkManufacturer(*r.record);
        r.manufacturerId = entry.manufacturerId;
        CheckCut(sec, Texts().manufacturer, "manufacturer",
                 linked ? ", so the receiver is linked to " + Quoted(linked->name) + " (key " +
                              std::to_string(linked->listed.index) + " of [Manufacturers])"
                        : std::string());
        if (!linked && r.section != nullptr) {
            const bool written = Find(sec, Texts().manufacturer) != nullptr;
            std::string effect =
                (written ? Quoted(r.manufacturer)
                         : "there is no Manufacturer key, and " + Quoted(r.manufacturer)) +
                " matches no entry of [Manufacturers]: the receiver gets manufacturer id 0";
            if (!manufacturers_.empty())
                effect += ", that of " + Quoted(manufacturers_.front().name);
            if (home_ == 0) effect += ", and counts as a home receiver because Corvane is 0";
            Add(LineOf(sec, Texts().manufacturer), sec, Texts().manufacturer,
                FindingKind::UnknownManufacturer, effect,
                "write the manufacturer as [Manufacturers] lists it, or add it there");
        }

        if (r.section != nullptr) {
            const std::map<int, AliasKey> keys = AliasKeys(r);
            CheckAliasKeys(r, keys);
            CheckUnusedReceiverKeys(r);
            LoadAliases(r);
        }
    }

    void CheckNameLength(const Receiver& r, const std::string& listKey) {
        const std::string& written = r.listed.value;
        // Whether a lookup with the name as written reaches this receiver's
        // name key: the search keys are cut before their blanks go.
        const bool byName = r.nameKey.size() < kNameWidth &&
                            NamesEqual(SearchKey(written, kNameWidth), r.nameKey);
        const bool byNameOrAlias = NamesEqual(SearchKey(written, kAliasWidth), r.nameKey);
        std::string effect;
        if (written.size() > kNameWidth) {
            effect = "the name is cut to its first 20 characters, " + Quoted(r.name) +
                     ", which is also the section read; ";
            effect += byName && byNameOrAlias
                          ? "both lookups with the name as written still match it"
                      : byName ? "a lookup by name with the name as written matches it, a lookup "
                                 "by name or alias does not"
                      : byNameOrAlias
                          ? "a lookup by name or alias with the name as written matches it, a "
                            "lookup by name does not"
                          : "no lookup with the name as written matches it";
            if (r.nameKey.size() == kNameWidth)
                effect += ", and the lookup by name never finds it at all";
        } else if (r.nameKey.size() == kNameWidth) {
            effect =
                "the name is stored whole, and its key " + Quoted(r.nameKey) +
                " has 20 characters; a lookup by name keeps at most 19 characters of its text, so "
                "it never finds this receiver; only the lookup by name or alias does";
        } else if (!byName) {
            const std::string cut = written.substr(0, kNameWidth - 1);
            effect = "the name is stored whole, " + Quoted(r.name) + ", with the key " +
                     Quoted(r.nameKey) +
                     "; a lookup by name keeps the first 19 characters of its text, " +
                     Quoted(cut) + ", whose key " + Quoted(SearchKey(written, kNameWidth)) +
                     " is one short, so the lookup by name does not find the receiver by the "
                     "name as written, only by " +
                     Quoted(r.nameKey) + "; the lookup by name or alias finds it";
        } else {
            return;
        }
        Add(r.listed.line, kReceivers, listKey, FindingKind::NameLength, effect,
            NameFix(r, byNameOrAlias));
        if (written.size() <= kNameWidth && FullNameIsAlias(r)) {
            findings_.back().severity = Severity::kNote;
            findings_.back().effect += "; the full name is also its alias, so a host that looks "
                                       "it up by name or alias gets the same receiver either way";
        }
    }

    // Whether an alias of the receiver has the key of its name as written,
    // so that a lookup by name or alias with that text finds the alias.
    bool FullNameIsAlias(const Receiver& r) const {
        const std::string key = SearchKey(r.listed.value, kAliasWidth);
        for (const qel::AliasNode* node = r.record->aliases; node != nullptr; node = node->next)
            if (std::string_view(node->key).size() < kAliasWidth && NamesEqual(key, node->key))
                return true;
        return false;
    }

    // What to write so that both lookups find a receiver whose name does not
    // fit: a name of at most 19 characters, blanks counted, and, when its key
    // differs from that of the name as written, the full name as an alias.
    std::string NameFix(const Receiver& r, bool foundByNameOrAlias) const {
        const std::string& written = r.listed.value;
        std::vector<char> packed(written.begin(), written.end());
        packed.push_back('\0');
        std::string fits = qel::StripWhitespace(packed.data());
        if (fits.size() >= kNameWidth) fits = TrimRight(written.substr(0, kNameWidth - 1));
        std::string fix = "write the name in at most 19 characters, blanks counted, in "
                          "[Receivers] and in its section header, for example " +
                          Quoted(fits);
        if (!NamesEqual(FieldKey(fits, kNameWidth), SearchKey(written, kAliasWidth))) {
            const int next = std::max<int>(r.record->entry.aliasCount, 0);
            const std::string alias = Texts().alias + std::to_string(next);
            fix += ", and give the full name as an alias (" + alias + "=" + written +
                   " and AliasN=" + std::to_string(next + 1) +
                   ") so that the lookup by name or alias still finds it by the full name";
        } else {
            fix += ": then the lookup by name finds it by that text, and the lookup by name or "
                   "alias by either text";
        }
        if (foundByNameOrAlias && written.size() <= kNameWidth)
            fix += "; a host that only looks up by name or alias needs no change";
        return fix;
    }

    // An alias key of the receiver's section that a read of "Alias<N>" finds.
    struct AliasKey {
        std::string value;  // as read
        int line = 0;
        bool stored() const { return value.empty() || value[0] != '.'; }
    };

    // The alias keys present, by N; lines without '=' read as missing.
    std::map<int, AliasKey> AliasKeys(const Receiver& r) const {
        std::map<int, AliasKey> keys;
        for (const Entry& e : r.section->entries) {
            const int index = AliasIndex(e.name);
            if (index < 0 || !e.hasValue || profile_.FindEntry(r.section->name, e.name) != &e)
                continue;
            keys[index] = {Read(r.name, std::string(e.name), "."), e.line};
        }
        return keys;
    }

    // What to write so that every alias given is read: the aliases renumbered
    // from Alias0 without a gap, and AliasN their number.
    static std::string AliasFix(const std::map<int, AliasKey>& keys) {
        int count = 0;
        bool numbered = true;  // the aliases are Alias0 ... Alias<count - 1> already
        for (const auto& [index, key] : keys) {
            if (!key.stored()) continue;
            if (index != count) numbered = false;
            ++count;
        }
        const std::string set = "set AliasN=" + std::to_string(count);
        if (count == 0) return "write the aliases as Alias0, Alias1, ..., or set AliasN=0";
        if (numbered) return set;
        if (count == 1) return "write the alias as Alias0 and " + set;
        return "number the aliases Alias0 ... Alias" + std::to_string(count - 1) +
               " without a gap and " + set;
    }

    void CheckAliasKeys(const Receiver& r, const std::map<int, AliasKey>& keys) {
        const std::string& sec = r.name;
        const int line = LineOf(sec, Texts().aliasN);
        const bool written = Find(sec, Texts().aliasN) != nullptr;
        std::vector<std::string> ignored;
        for (const auto& [index, key] : keys)
            if (key.stored() && !record_.LineRead(key.line))
                ignored.push_back(Texts().alias + std::to_string(index));
        if (!ignored.empty()) {
            std::string effect =
                (written ? "AliasN is " + std::to_string(r.aliasCount)
                         : std::string("there is no AliasN key, so AliasN is 0")) +
                (r.aliasCount == 1  ? std::string(": only Alias0 is read, and ")
                 : r.aliasCount > 1 ? ": only Alias0 ... Alias" + std::to_string(r.aliasCount - 1) +
                                          " are read, and "
                                    : std::string(": no alias key is read, and ")) +
                NameList(ignored) + (ignored.size() == 1 ? " is" : " are") + " ignored";
            Add(line, sec, Texts().aliasN, FindingKind::AliasCountLow, effect, AliasFix(keys));
        }
        if (r.aliasCount <= 0) return;
        // The alias keys the loader read that store nothing: missing, or
        // skipped for their end mark.
        std::vector<std::string> missing, skipped;
        std::size_t missingCount = 0, stored = 0;
        for (int a = 0; a < r.aliasCount; ++a) {
            const std::string name = Texts().alias + std::to_string(a);
            const ProfileRead* read = record_.Find(sec, name);
            if (read == nullptr) continue;
            if (read->line == 0) {
                if (missing.size() < kMaxListed) missing.push_back(name);
                ++missingCount;
            } else if (read->field == qel::Field::AliasSkipped) {
                skipped.push_back(name);
            } else {
                ++stored;
            }
        }
        if (missingCount == 0 && skipped.empty()) return;
        std::string effect = "AliasN is " + std::to_string(r.aliasCount) + ", but";
        if (missingCount > 0)
            effect += " " + NameList(missing, missingCount) +
                      (missingCount == 1 ? " is" : " are") + " missing";
        if (missingCount > 0 && !skipped.empty()) effect += " and";
        if (!skipped.empty())
            effect += " " + NameList(skipped) + (skipped.size() == 1 ? " starts" : " start") +
                      " with '.' and " + (skipped.size() == 1 ? "is" : "are") + " skipped";
        effect += ": the receiver holds " + Plural(stored, "alias", "aliases") +
                  " while its alias count says " + std::to_string(r.aliasCount);
        Add(line, sec, Texts().aliasN, FindingKind::AliasGap, effect, AliasFix(keys));
    }

    void CheckUnusedReceiverKeys(const Receiver& r) {
        for (const Entry& e : r.section->entries) {
            // Alias keys beyond AliasN have a finding of their own.
            if (profile_.FindEntry(r.section->name, e.name) != &e || !e.hasValue ||
                record_.LineRead(e.line) || AliasIndex(e.name) >= 0)
                continue;
            const std::string key(e.name);
            std::string fix = "delete the line";
            std::string effect = Quoted(key) + " is not a key the library reads, so it is ignored";
            if (AliasIndex(e.name) == -1) {
                effect = Quoted(key) +
                         " is never read: alias keys are Alias0, Alias1, ... without leading zeros";
                fix = "renumber it as the next alias key and raise AliasN";
            } else if (RowIndex(e.name) == -1) {
                effect = Quoted(key) + " is never read: the row keys are Parms0 ... Parms9";
                fix = "use one of Parms0 ... Parms9";
            } else if (const std::string near = NearestReceiverKey(e.name); !near.empty()) {
                fix = "did you mean " + Quoted(near) + "?";
            }
            Add(e.line, r.name, key, FindingKind::UnusedKey, effect, fix);
        }
    }

    // The aliases the loader stored.
    void LoadAliases(Receiver& r) {
        const std::string& sec = r.name;
        for (const qel::AliasNode* node = r.record->aliases; node != nullptr; node = node->next) {
            const std::string name = std::string(Texts().alias) +
                                     std::to_string(node->entry.index);
            const ProfileRead* read = record_.Find(sec, name);
            Alias alias{node->entry.index, read ? *read->value : FieldText(node->entry.text),
                        node->key, read ? read->line : 0};
            if (alias.key.size() == kAliasWidth) {
                Add(alias.line, sec, name, FindingKind::AliasLength,
                    "the alias's key has 40 characters and a search keeps at most 39, so the alias "
                    "is never found",
                    "shorten the alias to at most 39 characters, blanks counted");
            } else if (!NamesEqual(SearchKey(alias.written, kAliasWidth), alias.key)) {
                Add(alias.line, sec, name, FindingKind::AliasLength,
                    "the alias is cut to 40 characters and a search keeps at most 39, so the alias "
                    "as written "
                    "is not found; only " +
                        Quoted(alias.key) + " finds it",
                    "shorten the alias to at most 39 characters, blanks counted");
            }
            r.aliases.push_back(std::move(alias));
        }
    }

    // ---- Across receivers: names, aliases and ids that others take ----

    static std::string Describe(const Receiver& r) {
        return Quoted(r.name) + " (key " + std::to_string(r.listed.index) + " of [Receivers])";
    }

    // The key line of a receiver's key, or its list entry when it has no section.
    int ReceiverLine(const Receiver& r, const char* key) const {
        if (const Entry* e = Find(r.name, key)) return e->line;
        return r.section ? r.section->line : r.listed.line;
    }

    // Which receiver a name-or-alias search for a key reaches first: the
    // receivers are tried in list order, each by its name, then its aliases.
    struct Holder {
        std::size_t receiver = 0;
        std::string how;  // "its name", or which alias
        bool byName = true;
    };

    void CheckNamesAndIds() {
        std::unordered_map<std::string, std::size_t> byName;  // first receiver of each name key
        std::unordered_map<std::string, Holder> byNameOrAlias;
        std::unordered_map<short, std::size_t> ids;
        std::map<std::pair<short, bool>, std::size_t>
            oldIds;  // home receivers with a written OldRxId
        for (std::size_t i = 0; i < receivers_.size(); ++i) {
            const Receiver& r = receivers_[i];
            const std::string folded = Folded(r.nameKey);
            const std::size_t nameHolder = byName.emplace(folded, i).first->second;
            const Holder holder =
                byNameOrAlias.emplace(folded, Holder{i, "its name"}).first->second;
            if (nameHolder != i || holder.receiver != i) CheckShadowedName(i, nameHolder, holder);
            // A receiver that reads the section of an earlier one is that
            // receiver again: its aliases and ids are the earlier one's, and
            // its name's finding says so.
            if (r.sharesWith != std::string::npos) continue;
            for (const Alias& a : r.aliases) {
                const std::string how =
                    "its alias " + Quoted(a.written) + " (Alias" + std::to_string(a.index) + ")";
                const Holder aliasHolder =
                    byNameOrAlias.emplace(Folded(a.key), Holder{i, how, false}).first->second;
                if (aliasHolder.receiver == i || a.key.size() >= kAliasWidth)
                    continue;  // never found: reported
                Add(a.line, r.name, Texts().alias + std::to_string(a.index),
                    FindingKind::ShadowedAlias,
                    "a lookup for " + Quoted(a.written) + " finds " +
                        Describe(receivers_[aliasHolder.receiver]) + " through " + aliasHolder.how +
                        ", which comes first, never this receiver",
                    "remove the alias or make it unique");
            }
            // A receiver without a section holds the default id as much as
            // any other; its own finding says it has no section.
            const std::size_t sameId = ids.emplace(r.id, i).first->second;
            if (r.section == nullptr) continue;
            if (sameId != i) {
                const Receiver& other = receivers_[sameId];
                const bool written = Find(r.name, Texts().rxId) != nullptr;
                Add(ReceiverLine(r, Texts().rxId), r.name, Texts().rxId, FindingKind::SharedId,
                    (written ? "id " + std::to_string(r.id) + " is also the id of "
                             : std::string("no RxId key, so the id is 255, as for ")) +
                        Describe(other) +
                        (other.section ? "" : ", which has no section and so has id 255") +
                        ": the lookups by id (receiver, Blue Book, extended rows, aliases) answer "
                        "with that one, never with this receiver",
                    "give the receiver an RxId that no other receiver has");
            }
            // Only old ids written out count: a receiver without one has none
            // that anyone would look up.
            if (r.manufacturerId != home_ || Find(r.name, Texts().oldRxId) == nullptr) continue;
            const std::size_t sameOld =
                oldIds.emplace(std::make_pair(r.oldId, r.l2), i).first->second;
            if (sameOld != i)
                Add(ReceiverLine(r, Texts().oldRxId), r.name, Texts().oldRxId,
                    FindingKind::SharedOldId,
                    "old id " + std::to_string(r.oldId) + " is also the old id of " +
                        Describe(receivers_[sameOld]) + ", another home receiver " +
                        (r.l2 ? "with" : "without") +
                        " L2: the old-id lookup answers with that one, never with this receiver",
                    "give the receiver an OldRxId of its own (one old id may name one L2 and one "
                    "single-frequency receiver)");
        }
    }

    // Receiver i's name key is taken: by nameHolder for the lookup by name,
    // by holder for the lookup by name or alias (either may be i itself).
    void CheckShadowedName(std::size_t i, std::size_t nameHolder, const Holder& holder) {
        const Receiver& r = receivers_[i];
        // A search key keeps at most 19 characters, so the lookup by name
        // never finds a 20-character name key, this one or an earlier one.
        const bool findable = r.nameKey.size() < kNameWidth;
        std::string effect, fix;
        if (nameHolder != i && holder.receiver == nameHolder && holder.byName) {
            effect = Describe(receivers_[nameHolder]) + " comes first with the same name: " +
                     (findable ? "lookups by name and by name or alias find it"
                               : "the lookup by name or alias finds it") +
                     ", never this receiver";
            fix = "give each receiver a name of its own";
        } else {
            effect = "a lookup by name or alias for " + Quoted(r.name) + " finds " +
                     Describe(receivers_[holder.receiver]) + " through " + holder.how +
                     ", never this receiver";
            if (!findable)
                effect += ", and the lookup by name never finds a 20-character name key, so "
                          "neither lookup finds this one";
            else if (nameHolder != i)
                effect += "; a lookup by name finds " + Describe(receivers_[nameHolder]) +
                          ", which comes first with the same name, so neither lookup finds this "
                          "one";
            else
                effect += "; only the lookup by name finds this one";
            fix = nameHolder != i ? "give each receiver a name of its own, and remove that alias "
                                    "or rename the receiver"
                                  : "remove that alias or rename one of them";
        }
        if (r.sharesWith != std::string::npos) {
            effect += "; it names the same section [" + std::string(r.section->name) + "] as " +
                      Describe(receivers_[r.sharesWith]) +
                      ", so it is that receiver again, with the same id and aliases";
            fix = "delete this entry of [Receivers], or give the receiver a name and a section of "
                  "its own";
        }
        Add(r.listed.line, kReceivers, std::to_string(r.listed.index), FindingKind::ShadowedName,
            effect,
            fix);
    }

    // ---- Sections that nothing reads ----

    void CheckSections() {
        // The sections some read of the loader named.
        std::set<const Section*> read;
        const std::string* last = nullptr;
        for (const ProfileRead& r : record_.Reads()) {
            if (r.section == last) continue;
            last = r.section;
            if (const Section* s = profile_.FindSection(*r.section)) read.insert(s);
        }
        bool unknownListed = false;
        for (const Receiver& r : receivers_)
            unknownListed = unknownListed || NamesEqual(r.name, kUnknown);
        if (const Section* unknown = profile_.FindSection(kUnknown); unknown && !unknownListed) {
            read.insert(unknown);
            for (const Entry& e : unknown->entries) {
                if (profile_.FindEntry(unknown->name, e.name) != &e) continue;
                const std::string key(e.name);
                if (RowIndex(e.name) >= 0)
                    CheckNumbers(kUnknown, key, kRowValues, true);
                else
                    Add(e.line, kUnknown, key, FindingKind::UnusedKey,
                        "only the row keys Parms0 ... Parms9 of [Unknown] are read, as the rows of "
                        "every receiver "
                        "that gives none; " +
                            Quoted(key) + " is ignored",
                        "move the key to a receiver's section, or delete it");
            }
        }
        // The sections that list entries name in vain: entries past the
        // list's end, and names whose cut names another section.
        std::unordered_map<const Section*, const Listed*> pastEnd;
        for (const Listed& l : unreadReceivers_)
            if (const Section* s = profile_.FindSection(l.value.substr(0, kNameWidth)))
                pastEnd.emplace(s, &l);
        std::unordered_map<const Section*, const Receiver*> uncut;
        for (const Receiver& r : receivers_)
            if (r.listed.value.size() > kNameWidth)
                if (const Section* s = profile_.FindSection(r.listed.value)) uncut.emplace(s, &r);
        for (const Section& s : profile_.Sections()) {
            if (read.count(&s) || profile_.FindSection(s.name) != &s) continue;
            const std::string name(s.name);
            std::string effect =
                "no entry of [Receivers] names [" + name + "], so the library never reads it";
            std::string fix = "add it to [Receivers] as the next list key, or delete the section";
            if (const auto r = uncut.find(&s); r != uncut.end()) {
                effect = "key " + std::to_string(r->second->listed.index) +
                         " of [Receivers] names it, but names are cut to 20 characters, so [" +
                         r->second->name + "] is read instead";
                fix = "shorten the name, in [Receivers] and here, to at most 19 characters";
            } else if (const auto l = pastEnd.find(&s); l != pastEnd.end()) {
                effect = "key " + std::to_string(l->second->index) +
                         " of [Receivers] names it, but the list ends before that key, so the "
                         "library never reads it";
                fix = "mend the receiver list (see its finding)";
            }
            Add(s.line, name, "", FindingKind::UnlistedSection, effect, fix);
        }
        if (profile_.FindSection(kReceivers) == nullptr && !NamesEqual(hidden_, kReceivers))
            Add(0, kReceivers, "", FindingKind::MissingSection,
                "there is no [Receivers] section, so the catalogue has no receivers",
                "add [Receivers] with 0=<name>, 1=<name>, ... and one section per receiver");
    }

    const qel::ProfileFile& profile_;
    const LoadRecord record_;
    std::string file_;
    std::vector<Finding> findings_;
    std::set<int> commented_;  // lines with an inline-comment finding
    std::string_view bytes_;
    std::string hidden_;  // the section a byte-order mark hides, if any
    std::vector<Listed> receiverList_;
    std::vector<Listed> unreadReceivers_;
    std::vector<Listed> manufacturerList_;
    std::vector<Manufacturer> manufacturers_;
    // The first manufacturer of each folded name key, as a link finds it.
    std::unordered_map<std::string, std::size_t> manufacturerByKey_;
    std::vector<Receiver> receivers_;
    short home_ = 1;
    // The first receiver that reads each section.
    std::unordered_map<const Section*, std::size_t> sectionOwner_;
};

}  // namespace

const char* KindName(FindingKind kind) {
    static constexpr struct {
        FindingKind kind;
        const char* name;
    } kNames[] = {
    {FindingKind::AliasCountLow, "alias-count-low"},
    {FindingKind::AliasGap, "alias-gap"},
    {FindingKind::AliasLength, "alias-length"},
    {FindingKind::ByteOrderMark, "byte-order-mark"},
    {FindingKind::DuplicateKey, "duplicate-key"},
    {FindingKind::DuplicateSection, "duplicate-section"},
    {FindingKind::EmptyList, "empty-list"},
    {FindingKind::EmptyName, "empty-name"},
    {FindingKind::ExtraTokens, "extra-tokens"},
    {FindingKind::FlagValue, "flag-value"},
    {FindingKind::HomeManufacturer, "home-manufacturer"},
    {FindingKind::InlineComment, "inline-comment"},
    {FindingKind::IntegerForm, "integer-form"},
    {FindingKind::IntegerRange, "integer-range"},
    {FindingKind::ListCut, "list-cut"},
    {FindingKind::ManufacturerName, "manufacturer-name"},
    {FindingKind::MissingSection, "missing-section"},
    {FindingKind::NameLength, "name-length"},
    {FindingKind::NoNumbers, "no-numbers"},
    {FindingKind::NoSection, "no-section"},
    {FindingKind::NoValueLine, "no-value-line"},
    {FindingKind::NumberToken, "number-token"},
    {FindingKind::ShadowedAlias, "shadowed-alias"},
    {FindingKind::ShadowedManufacturer, "shadowed-manufacturer"},
    {FindingKind::ShadowedName, "shadowed-name"},
    {FindingKind::SharedId, "shared-id"},
    {FindingKind::SharedOldId, "shared-old-id"},
    {FindingKind::UnknownManufacturer, "unknown-manufacturer"},
    {FindingKind::UnlistedSection, "unlisted-section"},
    {FindingKind::UnusedKey, "unused-key"},
    {FindingKind::ValueCut, "value-cut"},
    };
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<std::size_t>(FindingKind::Count),
                  "every kind has a name");
    for (const auto& k : kNames)
        if (k.kind == kind) return k.name;
    return "";
}

std::vector<std::string> KindNames() {
    std::vector<std::string> names;
    for (int k = 0; k < static_cast<int>(FindingKind::Count); ++k)
        names.push_back(KindName(static_cast<FindingKind>(k)));
    return names;
}

std::vector<Finding> WithoutKinds(std::vector<Finding> findings, const std::vector<std::string>& kinds) {
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [&](const Finding& f) {
                                      return std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end();
                                  }),
                   findings.end());
    return findings;
}

std::size_t ErrorCount(const std::vector<Finding>& findings) {
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
        return f.severity == Severity::kError;
    }));
}

std::vector<Finding> CheckProfile(const qel::ProfileFile& profile, const std::string& file) {
    return Checker(profile, file).Run();
}

std::vector<Finding> CheckText(std::string_view bytes, const std::string& file) {
    qel::ProfileFile profile;
    profile.LoadFromMemory(bytes.data(), bytes.size());
    return Checker(profile, file, bytes).Run();
}

bool CheckFile(const std::string& path, const std::string& file, std::vector<Finding>* findings) {
    findings->clear();
    qel::ProfileFile probe;  // refuses what is no regular file, as the library's reads do
    if (!probe.Load(path.c_str(), qel::ProfileFile::Keep::ReadsOnly)) return false;
    probe.Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *findings = CheckText(bytes, file);
    return true;
}

namespace {

const char* SeverityName(Severity s) { return s == Severity::kNote ? "note" : "error"; }

}  // namespace

std::string FindingsText(const std::vector<Finding>& findings, const std::string& file) {
    std::string out;
    for (const Severity severity : {Severity::kError, Severity::kNote})
        for (const Finding& f : findings) {
            if (f.severity != severity) continue;
            out += f.file;
            if (f.line > 0) out += ":" + std::to_string(f.line);
            out += ":";
            if (!f.section.empty()) out += " [" + f.section + "]";
            if (!f.key.empty()) out += " " + f.key;
            out += std::string(": ") + (severity == Severity::kNote ? "note: " : "") + f.effect +
                   "\n    fix: " + f.fix + "\n";
        }
    const std::size_t errors = ErrorCount(findings), notes = findings.size() - errors;
    out += file + ": " + (errors == 0 ? std::string("no findings") : Plural(errors, "finding", "findings"));
    if (notes > 0) out += ", " + Plural(notes, "note", "notes") + " (a note changes nothing a host gets)";
    return out + "\n";
}

nlohmann::ordered_json FindingsJson(const std::vector<Finding>& findings, const std::string& file) {
    nlohmann::ordered_json errors = nlohmann::ordered_json::array(), notes = errors;
    for (const Finding& f : findings) {
        (f.severity == Severity::kNote ? notes : errors)
            .push_back({{"file", ToUtf8(f.file)},
                        {"line", f.line > 0 ? nlohmann::ordered_json(f.line)
                                            : nlohmann::ordered_json(nullptr)},
                        {"section", ToUtf8(f.section)},
                        {"key", ToUtf8(f.key)},
                        {"kind", f.kind},
                        {"severity", SeverityName(f.severity)},
                        {"effect", ToUtf8(f.effect)},
                        {"fix", ToUtf8(f.fix)}});
    }
    const std::size_t errorCount = errors.size(), noteCount = notes.size();
    return {{"file", ToUtf8(file)},
            {"count", errorCount},
            {"findings", std::move(errors)},
            {"note_count", noteCount},
            {"notes", std::move(notes)}};
}

}  // namespace qelvan
