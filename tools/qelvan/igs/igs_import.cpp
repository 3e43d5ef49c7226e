// What a catalogue already resolves is asked of the library itself: the
// catalogue is loaded from a private copy, exactly as a host would load it.
// Where the text goes is taken from the project's profile reader, which
// reads the file as the library does, and the text is changed only by line
// edits, which keep every other byte.
#include "igs/igs_import.h"

#include "catalogue/limits.h"
#include "catalogue/loader.h"
#include "catalogue/names.h"
#include "check/check.h"
#include "files/checked_write.h"
#include "files/interrupt.h"
#include "files/line_edits.h"
#include "check/record.h"
#include "view/nearest.h"
#include "ini/profile_reader.h"
#include "qelvan32.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>

namespace qelvan {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameCut = qel::kNameLimit - 1;  // what a "Manufacturer" value keeps
constexpr std::size_t kWholeName = qel::kNameLimit;    // a receiver name field
constexpr int kHighestId = 32767;

constexpr std::size_t kMaxConfigPath = qel::kPathSize - 1;  // the library's path, unterminated

template <std::size_t N>
std::string Field(const char (&field)[N]) {
    return FieldText(field, N);
}

// The maker's name as the library keeps a "Manufacturer" value: at most 19
// characters, so that the receiver's value and the list's entry match.
std::string MakerName(const std::string& heading) {
    std::string name = heading.substr(0, kNameCut);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string FoldedKey(const std::string& text) {
    return Folded(SearchKey(text));
}

// Aliases to write per receiver: its previously valid names, and its own
// name when that fills the name field, each only where a lookup of it
// reaches this receiver and no other standard name or earlier alias has
// its key. taken: the folded keys that already lead elsewhere.
std::vector<std::vector<std::string>> Aliases(const std::vector<const IgsReceiver*>& receivers,
                                              std::set<std::string> taken) {
    for (const IgsReceiver* r : receivers) taken.insert(FoldedKey(r->name));
    std::vector<std::vector<std::string>> all;
    for (const IgsReceiver* r : receivers) {
        std::vector<std::string> mine;
        if (r->name.size() == kWholeName) mine.push_back(r->name);
        for (const std::string& old : r->formerly) {
            const std::string key = FoldedKey(old);
            if (key.empty() || old[0] == '.' || !taken.insert(key).second) continue;
            mine.push_back(old);
        }
        all.push_back(std::move(mine));
    }
    return all;
}

// A receiver's section, after a blank line.
void AddSection(std::vector<std::string>& lines, const IgsReceiver& r, int id,
                const std::vector<std::string>& aliases) {
    lines.insert(lines.end(), {"", "[" + r.name + "]", "RxId=" + std::to_string(id),
                               "Manufacturer=" + MakerName(r.maker)});
    if (!aliases.empty()) {
        lines.push_back("AliasN=" + std::to_string(aliases.size()));
        for (std::size_t i = 0; i < aliases.size(); ++i)
            lines.push_back("Alias" + std::to_string(i) + "=" + aliases[i]);
    }
}

// The comment that names the table; verb: "Generated" or "Added".
std::vector<std::string> Heading(const char* verb, const std::string& tableName, const IgsTable& table) {
    return {std::string("; ") + verb + " by \"qelvan import-igs\" from the IGS table " + tableName +
                (table.newestChange.empty() ? "" : ", newest change " + table.newestChange) + ".",
            "; One receiver per IGS standard name; \"previously valid\" names are aliases, and a",
            "; name of 20 characters is also its own alias. Parameters, extended rows and Blue",
            "; Book descriptors are left to the library's defaults."};
}

// ---- The library's view of a catalogue ------------------------------------

// A catalogue loaded into the library from a private folder; the folder goes
// with the object.
class LoadedCopy {
public:
    explicit LoadedCopy(const std::string& bytes) {
        std::random_device seed;
        std::error_code ec;
        folder_ = fs::temp_directory_path(ec) / ("qelvan-import-" + std::to_string(seed()));
        const std::string path = (folder_ / CatalogueFileName()).string();
        if (ec || !fs::create_directories(folder_, ec) || ec) {
            problem_ = "cannot make a temporary folder " + Quoted(folder_.string());
            return;
        }
        if (path.size() > kMaxConfigPath) {
            problem_ = "the temporary folder " + Quoted(folder_.string()) +
                       " is too long a path for the library (127 characters); set TMP or TEMP "
                       "to a shorter one";
            return;
        }
        std::ofstream out(folder_ / CatalogueFileName(), std::ios::binary);
        out << bytes;
        out.close();
        if (!out) {
            problem_ = "cannot write into the temporary folder " + Quoted(folder_.string());
            return;
        }
        if (qel_Initialize(folder_.string().c_str()) != 0)
            problem_ = "it holds no receivers or no manufacturers as the library reads it "
                       "('qelvan check' shows why)";
    }
    ~LoadedCopy() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    bool loaded() const { return problem_.empty(); }
    // Why it is not loaded.
    const std::string& problem() const { return problem_; }

private:
    fs::path folder_;
    std::string problem_;
};

// Every record the library answers about its receivers and manufacturers,
// in walk order, as bytes, with the home walk and every lookup by old id
// that finds a receiver: two dumps are equal when every answer is.
struct Dump {
    std::vector<std::string> receivers;  // entry, aliases, Blue Book, extended rows
    std::vector<ReceiverEntry> receiverEntries;
    std::vector<std::string> manufacturers;
    std::vector<ManufacturerEntry> manufacturerEntries;
    std::vector<std::string> home;
    std::map<int, std::string> byOldId;  // 2 * old id + L2 -> result and entry
};

template <class T>
std::string Bytes(const T& t) {
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

Dump DumpLibrary() {
    Dump d;
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
        std::string s = Bytes(e);
        QelCursor ac = nullptr;
        AliasEntry a;
        while (qel_GetNextAliasEntry(e.id, &ac, &a) == QEL_FOUND) s += Bytes(a);
        BlueBookEntry b{};
        s += std::to_string(qel_GetBlueBookEntryById(e.id, &b)) + Bytes(b);
        ExtendedObsParms x{};
        s += std::to_string(qel_GetExtendedObsParms(e.id, &x)) + Bytes(x);
        d.receivers.push_back(std::move(s));
        d.receiverEntries.push_back(e);
    }
    ManufacturerEntry m;
    cursor = nullptr;
    while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) {
        d.manufacturers.push_back(Bytes(m));
        d.manufacturerEntries.push_back(m);
    }
    cursor = nullptr;
    while (qel_GetNextCVRReceiverEntry(&cursor, &e, 1) == QEL_FOUND) d.home.push_back(Bytes(e));
    for (int id = -32768; id <= 32767; ++id) {
        for (int l2 = 0; l2 < 2; ++l2) {
            ReceiverEntry r{};
            const int result = qel_GetReceiverEntryByOldCVRId(static_cast<short>(id), l2, &r);
            if (result != QEL_NOT_FOUND) d.byOldId[2 * id + l2] = std::to_string(result) + Bytes(r);
        }
    }
    return d;
}

bool Prefix(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    return before.size() <= after.size() && std::equal(before.begin(), before.end(), after.begin());
}

// What "qelvan check" finds, without line numbers, which an insertion moves,
// and without the key where a list is cut, which entries added move on.
std::multiset<std::string> Findings(const std::string& bytes) {
    std::multiset<std::string> out;
    for (const Finding& f : CheckText(bytes, CatalogueFileName()))
        out.insert(f.kind + "|" + f.section + "|" + (f.kind == "list-cut" ? "" : f.key));
    return out;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// ---- Adding to a catalogue --------------------------------------------------

struct Merge {
    std::string text;
    // The findings "qelvan check" makes of names of 20 characters added: a
    // lookup by name keeps 19, which no catalogue text can change.
    std::multiset<std::string> expectedFindings;
    std::vector<std::string> receivers;  // the names added, in list order
    int firstId = 0;                     // the first one's RxId; the others follow
    std::vector<std::string> makers;     // the makers added, in list order
    int firstMaker = 0;                  // the first one's id; the others follow
    std::vector<std::string> notes;      // what was left out, and why
    std::set<std::string> leftOut;       // the standard names left out
};

// Why the list of section, `length` entries long, cannot take `count` more
// after it, or "": the new keys must be free, and the key after them must
// end the list as it does now, so that entries the library does not read
// behind a gap in the list stay unread.
std::string ListProblem(const qel::ProfileFile& profile, const char* section, int length,
                        std::size_t count) {
    if (count == 0) return "";
    const std::string list = "the catalogue's [" + std::string(section) + "] list ends before key " +
                             std::to_string(length);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = std::to_string(length + static_cast<int>(i));
        if (profile.FindEntry(section, key) != nullptr)
            return list + " but has a key " + key + " later; mend the list first ('qelvan check' shows it)";
    }
    const int next = length + static_cast<int>(count);
    char value[qel::kValueSize];
    if (next < qel::kMaxListEntries &&
        (profile.GetString(section, std::to_string(next).c_str(), LoaderTexts().listEnd, value,
                           sizeof value),
         value[0] != LoaderTexts().listEnd[0]))
        return list + " and has a key " + std::to_string(next) + " after the gap, which the library " +
               "does not read: the " + std::to_string(count) + " entries added would make it read; " +
               "mend the list first ('qelvan check' shows it)";
    return "";
}

int DoMerge(const Context& ctx, const IgsTable& table, const std::string& tableName,
            const std::string& catalogue, Merge* merge, Dump* before) {
    LoadedCopy copy(catalogue);
    if (!copy.loaded())
        return Fail(ctx, "cannot load the catalogue: " + copy.problem());
    *before = DumpLibrary();

    int highest = 0, listed = 0;
    std::set<std::string> unlinkedMakers;  // manufacturer keys of receivers linked to none
    {
        QelCursor cursor = nullptr;
        ReceiverEntry e;
        while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
            highest = std::max<int>(highest, e.id);
            ++listed;
            // Linked as the library links: the value's search key against
            // the key of the whole name field.
            ManufacturerEntry m;
            char valueKey[kWholeName], nameKey[kWholeName + 1];
            qel::MakeSearchKey(e.manufacturer, kWholeName, valueKey);
            const bool linked = qel_GetManufacturerEntryById(e.manufacturerId, &m) == QEL_FOUND &&
                                (qel::MakeFieldKey(m.name, kWholeName, nameKey), qel::NamesEqual(nameKey, valueKey));
            if (!linked) unlinkedMakers.insert(FoldedKey(Field(e.manufacturer)));
        }
    }
    const int makers = static_cast<int>(before->manufacturers.size());

    std::vector<const IgsReceiver*> add;
    for (const IgsReceiver& r : table.receivers) {
        ReceiverEntry e;
        if (qel_GetReceiverEntryByNameOrAlias(r.name.c_str(), &e) != QEL_NOT_FOUND) continue;
        add.push_back(&r);
    }
    // Aliases the catalogue resolves already would lead to its receivers.
    std::set<std::string> taken;
    for (const IgsReceiver* r : add) {
        for (const std::string& old : r->formerly) {
            ReceiverEntry e;
            if (qel_GetReceiverEntryByNameOrAlias(old.c_str(), &e) != QEL_NOT_FOUND)
                taken.insert(FoldedKey(old));
        }
    }

    qel::ProfileFile profile;
    profile.LoadFromMemory(catalogue.data(), catalogue.size());
    const qel::LoadTexts& texts = LoaderTexts();
    // The home manufacturer's id as the loader reads it.
    const int home = LoadRecord(profile).Home();
    // A section of the same name already there would be the one read.
    std::vector<const IgsReceiver*> kept;
    for (const IgsReceiver* r : add) {
        if (profile.FindSection(r->name) != nullptr && merge->leftOut.insert(r->name).second)
            merge->notes.push_back("not added: " + r->name + ": the catalogue has a section [" +
                                   r->name + "] already, which the library would read instead");
        else
            kept.push_back(r);
    }
    add = kept;

    // New makers, unless receivers of the catalogue name them unlisted: a
    // list entry would link those receivers and change their records, and
    // without one the new receivers would name a maker that is not listed.
    // Receivers of the home manufacturer would join the home walk and the
    // lookups by old id. Their receivers are left out.
    std::vector<std::string> newMakers;
    std::map<std::string, int> unlisted, ofHome;  // maker -> receivers left out
    kept.clear();
    for (const IgsReceiver* r : add) {
        const std::string name = MakerName(r->maker);
        ManufacturerEntry m;
        if (qel_GetManufacturerEntryByName(name.c_str(), &m) == QEL_FOUND) {
            if (m.id == home) {
                ++ofHome[Field(m.name)];
                merge->leftOut.insert(r->name);
                continue;
            }
        } else {
            if (unlinkedMakers.count(FoldedKey(name))) {
                ++unlisted[name];
                merge->leftOut.insert(r->name);
                continue;
            }
            if (std::none_of(newMakers.begin(), newMakers.end(),
                             [&](const std::string& n) { return FoldedKey(n) == FoldedKey(name); }))
                newMakers.push_back(name);
        }
        kept.push_back(r);
    }
    add = kept;
    for (const auto& [maker, count] : unlisted)
        merge->notes.push_back("not added: " + std::to_string(count) + " receivers of " + maker +
                               ": receivers of the catalogue name " + maker +
                               " without a [Manufacturers] entry, and adding one would change "
                               "their records; list it yourself and run again");
    for (const auto& [maker, count] : ofHome)
        merge->notes.push_back("not added: " + std::to_string(count) + " receivers of " + maker + ": " +
                               maker + " is the home manufacturer, and new receivers of it would change "
                               "the home receivers and the lookups by old id; add them yourself");
    // When the home id names no listed maker, the maker that would be listed
    // with that id would become the home manufacturer: the list stops before it.
    if (home >= makers && static_cast<std::size_t>(home - makers) < newMakers.size()) {
        const std::size_t keep = static_cast<std::size_t>(home - makers);
        std::set<std::string> cut;
        for (std::size_t i = keep; i < newMakers.size(); ++i) cut.insert(FoldedKey(newMakers[i]));
        kept.clear();
        for (const IgsReceiver* r : add) {
            if (cut.count(FoldedKey(MakerName(r->maker))))
                merge->leftOut.insert(r->name);
            else
                kept.push_back(r);
        }
        merge->notes.push_back(
            "not added: " + std::to_string(add.size() - kept.size()) + " receivers of " + newMakers[keep] +
            " and the makers after it in the table: " + newMakers[keep] + " would be listed with id " +
            std::to_string(home) + ", the home manufacturer's id (key " + texts.home + " in [" +
            texts.manufacturers + "], 1 when not given), which names no listed maker now, and their " +
            "receivers would become home receivers; set " + texts.home +
            " to the id of a listed maker, or list the home manufacturer, and run again");
        add = kept;
        newMakers.resize(keep);
    }
    if (highest + static_cast<long>(add.size()) > kHighestId)
        return Fail(ctx, "the catalogue's ids reach " + std::to_string(highest) + ": " +
                             std::to_string(add.size()) + " more receivers would pass 32767");
    for (const std::string& problem : {ListProblem(profile, texts.receivers, listed, add.size()),
                                       ListProblem(profile, texts.manufacturers, makers, newMakers.size())})
        if (!problem.empty()) return Fail(ctx, problem);

    std::vector<std::string> receiverLines, makerLines, sections;
    for (std::size_t i = 0; i < newMakers.size(); ++i)
        makerLines.push_back(std::to_string(makers + static_cast<int>(i)) + "=" + newMakers[i]);
    const std::vector<std::vector<std::string>> aliases = Aliases(add, taken);
    for (std::size_t i = 0; i < add.size(); ++i) {
        const std::string key = std::to_string(listed + static_cast<int>(i));
        receiverLines.push_back(key + "=" + add[i]->name);
        if (add[i]->name.size() == kWholeName) merge->expectedFindings.insert("name-length|Receivers|" + key);
        AddSection(sections, *add[i], highest + 1 + static_cast<int>(i), aliases[i]);
        merge->receivers.push_back(add[i]->name);
    }
    LineEdits edits(catalogue);
    edits.AppendToSection(texts.manufacturers, makerLines);
    edits.AppendToSection(texts.receivers, receiverLines);
    if (!sections.empty()) {
        std::vector<std::string> tail = {""};
        const std::vector<std::string> heading = Heading("Added", tableName, table);
        tail.insert(tail.end(), heading.begin(), heading.end());
        tail.insert(tail.end(), sections.begin(), sections.end());
        edits.InsertAfter(edits.Lines(), tail);
    }
    merge->text = edits.Result();
    merge->firstId = highest + 1;
    merge->makers = newMakers;
    merge->firstMaker = makers;
    return kExitFound;
}

// What differs between the library's answers before and after a merge,
// other than the receivers and makers added at the lists' ends; "" when
// nothing does.
std::string Changed(const Dump& before, const Dump& after, const Merge& merge) {
    const std::size_t receivers = before.receivers.size(), makers = before.manufacturers.size();
    if (after.receivers.size() != receivers + merge.receivers.size() || !Prefix(before.receivers, after.receivers))
        return "the catalogue's receivers would change";
    for (std::size_t i = 0; i < merge.receivers.size(); ++i) {
        const ReceiverEntry& e = after.receiverEntries[receivers + i];
        if (e.id != merge.firstId + static_cast<int>(i) || Field(e.name) != merge.receivers[i])
            return "a receiver added would not be " + Quoted(merge.receivers[i]);
    }
    if (after.manufacturers.size() != makers + merge.makers.size() ||
        !Prefix(before.manufacturers, after.manufacturers))
        return "the catalogue's makers would change";
    for (std::size_t i = 0; i < merge.makers.size(); ++i) {
        const ManufacturerEntry& m = after.manufacturerEntries[makers + i];
        if (m.id != merge.firstMaker + static_cast<int>(i) || Field(m.name) != merge.makers[i])
            return "a maker added would not be " + Quoted(merge.makers[i]);
    }
    if (after.home != before.home) return "the home manufacturer's receivers would change";
    if (after.byOldId != before.byOldId) return "a lookup by old id would answer otherwise";
    return "";
}

}  // namespace

std::string IgsCatalogue(const IgsTable& table, const std::string& tableName) {
    std::vector<std::string> lines = {
        "; receiver.ini: the IGS standard receiver names as a QELVAN32 catalogue.", ";"};
    const std::vector<std::string> heading = Heading("Generated", tableName, table);
    lines.insert(lines.end(), heading.begin(), heading.end());
    lines.insert(lines.end(),
                 {"; Maker names are cut to the 19 characters a \"Manufacturer\" value keeps.",
                  "; \"qelvan check\" reports each name of 20 characters: a lookup by name keeps",
                  "; 19 of them, so only the lookup by name or alias finds those receivers.", "",
                  "[Manufacturers]", "; No maker here is the home manufacturer: 0 is the placeholder below.",
                  "Corvane=0", "0=Unknown"});
    std::vector<std::string> makers;
    for (const std::string& m : table.makers) {
        const std::string name = MakerName(m);
        if (std::find(makers.begin(), makers.end(), name) == makers.end()) makers.push_back(name);
    }
    for (std::size_t i = 0; i < makers.size(); ++i) lines.push_back(std::to_string(i + 1) + "=" + makers[i]);
    lines.insert(lines.end(), {"", "[Receivers]"});
    std::vector<const IgsReceiver*> all;
    for (const IgsReceiver& r : table.receivers) all.push_back(&r);
    for (std::size_t i = 0; i < all.size(); ++i) lines.push_back(std::to_string(i) + "=" + all[i]->name);
    const std::vector<std::vector<std::string>> aliases = Aliases(all, {});
    for (std::size_t i = 0; i < all.size(); ++i) AddSection(lines, *all[i], static_cast<int>(i) + 1, aliases[i]);
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

int ImportIgs(const Context& ctx, const ImportOptions& o) {
    IgsTable table;
    std::string error;
    if (!LoadIgsTable(o.table, &table, &error)) return Fail(ctx, error);
    if (SameFile(o.output, o.table)) return Fail(ctx, "the output '" + o.output + "' is the table itself");
    if (!o.into.empty() && SameFile(o.output, o.into))
        return Fail(ctx, "the output '" + o.output + "' is the catalogue itself; name a new file");
    std::error_code ec;
    if (fs::exists(o.output, ec) && !o.force)
        return Fail(ctx, "'" + o.output + "' exists; give --force to write over it");
    if (fs::is_directory(o.output, ec)) return Fail(ctx, "'" + o.output + "' is a folder");
    const std::string tableName = fs::path(o.table).filename().string();
    // What is at the output now: the write refuses to replace a file that
    // changes, or appears, while the merge runs.
    FileStamp outputWas;
    const bool outputStamped = TakeStamp(o.output, &outputWas, &error);

    std::string text;
    Merge merge;
    Dump before;
    std::string catalogue;
    if (o.into.empty()) {
        text = IgsCatalogue(table, tableName);
    } else {
        if (!ReadStamped(o.into, &catalogue, nullptr, &error)) return Fail(ctx, error);
        if (const std::string why = UnwritableEncoding(catalogue); !why.empty())
            return Fail(ctx, "cannot add to the catalogue '" + o.into + "': " + why +
                                 "; save it as text of one byte a character (Windows-1252) and run again");
        if (int status = DoMerge(ctx, table, tableName, catalogue, &merge, &before); status != kExitFound)
            return status;
        text = merge.text;
    }

    // Before writing: the output loads, every standard name leads to a
    // receiver that has it as name or alias, the library answers as before
    // but for the receivers and makers added at the lists' ends, and the
    // checker finds nothing new.
    {
        LoadedCopy copy(text);
        if (!copy.loaded()) return Fail(ctx, "cannot load the output to verify it: " + copy.problem());
        for (const IgsReceiver& r : table.receivers) {
            ReceiverEntry e;
            if (!merge.leftOut.count(r.name) && qel_GetReceiverEntryByNameOrAlias(r.name.c_str(), &e) == QEL_NOT_FOUND)
                return Fail(ctx, "internal error: the output does not resolve " + Quoted(r.name));
        }
        if (!o.into.empty()) {
            if (const std::string changed = Changed(before, DumpLibrary(), merge); !changed.empty())
                return Fail(ctx, "internal error: " + changed);
            std::multiset<std::string> was = Findings(catalogue);
            was.insert(merge.expectedFindings.begin(), merge.expectedFindings.end());
            for (const std::string& f : Findings(text)) {
                const auto it = was.find(f);
                if (it == was.end())
                    return Fail(ctx, "internal error: 'qelvan check' would find something new: " + f);
                was.erase(it);
            }
        }
    }
    WriteOptions write;
    if (outputStamped) write.unchangedSince = &outputWas;
    switch (CheckedWrite(o.output, text, write, &error)) {
        case WriteStatus::kWritten: break;
        case WriteStatus::kInterrupted: Fail(ctx, error); return InterruptExitStatus();
        case WriteStatus::kFailed: return Fail(ctx, error);
    }

    for (const std::string& note : merge.notes) ctx.err << "qelvan: " << note << "\n";
    const std::size_t added = o.into.empty() ? table.receivers.size() : merge.receivers.size();
    const std::size_t makers = o.into.empty() ? table.makers.size() : merge.makers.size();
    if (ctx.json) {
        nlohmann::ordered_json notes = nlohmann::ordered_json::array();
        for (const std::string& note : merge.notes) notes.push_back(ToUtf8(note));
        ctx.out << nlohmann::ordered_json{{"output", ToUtf8(o.output)},
                                          {"into", o.into.empty() ? nlohmann::ordered_json(nullptr)
                                                                  : nlohmann::ordered_json(ToUtf8(o.into))},
                                          {"table", ToUtf8(o.table)},
                                          {"newest_change", table.newestChange},
                                          {"receivers_added", added},
                                          {"makers_added", makers},
                                          {"notes", notes}}
                       .dump(2)
                << "\n";
        return kExitFound;
    }
    if (o.into.empty())
        ctx.out << "wrote " << o.output << ": " << added << " receivers of " << makers
                << " makers from " << tableName << "\n";
    else
        ctx.out << "wrote " << o.output << ": " << o.into << " with " << added << " receivers and "
                << makers << " makers added from " << tableName << "\n";
    const bool full = o.into.empty()
                          ? std::any_of(table.receivers.begin(), table.receivers.end(),
                                        [](const IgsReceiver& r) { return r.name.size() == kWholeName; })
                          : !merge.expectedFindings.empty();
    if (full)
        ctx.err << "qelvan: note: a lookup by name keeps 19 characters, so receivers named with 20 are "
               "found only by name or alias (each is also its own alias); 'qelvan check' reports them\n";
    return kExitFound;
}

}  // namespace qelvan
