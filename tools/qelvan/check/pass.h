// The checker's passes and what they share: the file, the load record the
// library's loader left, the catalogue as the loader built it, and the
// findings so far. Each pass owns one group of findings; check.cpp runs them
// in a fixed order, each reading what the passes before it gathered.
// Internal to check/.
#pragma once

#include "check/check.h"
#include "check/record.h"
#include "check/rules.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qelvan::checker {

using Section = qel::ProfileFile::Section;
using Entry = qel::ProfileFile::Entry;

// ---- What the loader builds ----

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

// What the passes share. bytes, when given, are the file's content, for what
// the reader's structure does not show.
struct CheckState {
    CheckState(const qel::ProfileFile& profile, std::string file, std::string_view bytes)
        : profile(profile), record(profile), file(std::move(file)), bytes(bytes) {}

    const qel::ProfileFile& profile;
    const LoadRecord record;
    const std::string file;
    const std::string_view bytes;
    std::vector<Finding> findings;
    std::set<int> commented;  // lines with an inline-comment finding
    std::string hidden;       // the section a byte-order mark hides, if any
    std::vector<Listed> receiverList;
    std::vector<Listed> unreadReceivers;
    std::vector<Listed> manufacturerList;
    std::vector<Manufacturer> manufacturers;
    // The first manufacturer of each folded name key, as a link finds it.
    std::unordered_map<std::string, std::size_t> manufacturerByKey;
    std::vector<Receiver> receivers;
    short home = 1;
    // The first receiver that reads each section.
    std::unordered_map<const Section*, std::size_t> sectionOwner;
};

// The base of every pass: reads of the text as written, beside the loader's
// own; the report of a finding; and the checks of a value that several
// passes apply (values.cpp).
class Pass {
protected:
    explicit Pass(CheckState& state);

    std::string Read(const std::string& section, const std::string& key, const char* def,
                     int size = kValueSize) const;
    // The whole value, however long, to tell what the loader's buffer cut off.
    std::string ReadWhole(const std::string& section, const std::string& key) const;
    const Entry* Find(const std::string& section, const std::string& key) const;
    // The line of a key, else of its section, else 0.
    int LineOf(const std::string& section, const std::string& key) const;
    void Add(int line, const std::string& section, const std::string& key, FindingKind kind,
             std::string effect, std::string fix);

    // An integer key the loader stored as stored.
    void CheckInteger(const std::string& section, const char* key, int def, short stored);
    // A flag key the loader set or left clear.
    void CheckFlag(const std::string& section, const char* key, const char* meaning, bool set);
    // A ';' after a value starts no comment: the text after it is part of
    // the value. consequence says what the loader made of the value.
    void AddComment(int line, const std::string& section, const std::string& key,
                    const std::string& value, const std::string& consequence);
    // A number list: "Parms" and the row keys.
    void CheckNumbers(const std::string& section, const std::string& key, int limit, bool row);
    // A text value that the loader cut into a field: the read tells the
    // buffer's size and the bytes kept; consequence says what the cut value
    // leads to.
    void CheckCut(const std::string& section, const char* key, const char* field,
                  const std::string& consequence = "");

    // The shared state, by the names the passes use.
    const qel::ProfileFile& profile_;
    const LoadRecord& record_;
    std::string& hidden_;
    std::vector<Listed>& receiverList_;
    std::vector<Listed>& unreadReceivers_;
    std::vector<Listed>& manufacturerList_;
    std::vector<Manufacturer>& manufacturers_;
    std::unordered_map<std::string, std::size_t>& manufacturerByKey_;
    std::vector<Receiver>& receivers_;
    short& home_;
    std::unordered_map<const Section*, std::size_t>& sectionOwner_;
    const std::string_view bytes_;

private:
    CheckState& state_;
};

// The file's structure and encoding, what the reader never hands out: a
// byte-order mark, names a NUL byte hides, sections and keys given twice,
// lines without '=' (structure.cpp).
class StructurePass : Pass {
public:
    explicit StructurePass(CheckState& state) : Pass(state) {}
    void Run();

private:
    void CheckMark();
    void ReportUnreadable(int line, const std::string& section, const std::string& key);
    void CheckStructure();
};

// The lists: [Receivers] and [Manufacturers] as the loader reads them, and
// the manufacturers' entries and the home manufacturer (lists.cpp).
class ListPass : Pass {
public:
    explicit ListPass(CheckState& state) : Pass(state) {}
    void Run();

private:
    std::vector<Listed> ReadList(const char* section, const char* what,
                                 std::vector<Listed>* unreadOut);
    void LoadManufacturers();
};

// An alias key of a receiver's section (receiver.cpp), and which receiver a
// lookup reaches first (links.cpp).
struct AliasKey;
struct Holder;

// A receiver's keys and values: its section, name, integers, flags, number
// lists, Blue Book fields, manufacturer and aliases (receiver.cpp).
class ReceiverPass : Pass {
public:
    explicit ReceiverPass(CheckState& state) : Pass(state) {}
    void Run();

private:
    const Manufacturer* LinkManufacturer(const qel::ReceiverRecord& r) const;
    void LoadReceivers();
    void CheckReceiver(std::size_t index);
    void CheckNameLength(const Receiver& r, const std::string& listKey);
    std::string NameFix(const Receiver& r, bool foundByNameOrAlias) const;
    std::map<int, AliasKey> AliasKeys(const Receiver& r) const;
    void CheckAliasKeys(const Receiver& r, const std::map<int, AliasKey>& keys);
    void CheckUnusedReceiverKeys(const Receiver& r);
    void LoadAliases(Receiver& r);
};

// Links between records: names, aliases and ids that others take, and the
// sections that nothing reads (links.cpp).
class LinkPass : Pass {
public:
    explicit LinkPass(CheckState& state) : Pass(state) {}
    void Run();

private:
    int ReceiverLine(const Receiver& r, const char* key) const;
    void CheckNamesAndIds();
    void CheckShadowedName(std::size_t i, std::size_t nameHolder, const Holder& holder);
    void CheckSections();
};

// Every text value the loader stored that holds a ';' (values.cpp).
class CommentPass : Pass {
public:
    explicit CommentPass(CheckState& state) : Pass(state) {}
    void Run();
};

}  // namespace qelvan::checker
