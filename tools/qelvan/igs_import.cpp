// What a catalogue already resolves is asked of the library itself: the
// catalogue is loaded from a private copy, exactly as a host would load it.
// Where the text goes is taken from the project's profile reader, which
// reads the file as the library does.
#include "igs_import.h"

#include "catalogue/names.h"
#include "check.h"
#include "checked_write.h"
#include "interrupt.h"
#include "nearest.h"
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
    std::string key = SearchKey(text);
    for (char& c : key) c = qel::FoldAscii(c);
    return key;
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

std::string Section(const IgsReceiver& r, int id, const std::vector<std::string>& aliases,
                    const std::string& eol) {
    std::string s = "[" + r.name + "]" + eol + "RxId=" + std::to_string(id) + eol +
                    "Manufacturer=" + MakerName(r.maker) + eol;
    if (!aliases.empty()) {
        s += "AliasN=" + std::to_string(aliases.size()) + eol;
        for (std::size_t i = 0; i < aliases.size(); ++i)
            s += "Alias" + std::to_string(i) + "=" + aliases[i] + eol;
    }
    return s;
}

// The comment that names the table; verb: "Generated" or "Added".
std::string Heading(const char* verb, const std::string& tableName, const IgsTable& table,
                    const std::string& eol) {
    return std::string("; ") + verb + " by \"qelvan import-igs\" from the IGS table " + tableName +
           (table.newestChange.empty() ? "" : ", newest change " + table.newestChange) + "." + eol +
           "; One receiver per IGS standard name; \"previously valid\" names are aliases, and a" + eol +
           "; name of 20 characters is also its own alias. Parameters, extended rows and Blue" + eol +
           "; Book descriptors are left to the library's defaults." + eol;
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
// in walk order, as bytes: two dumps are equal when every answer is.
struct Dump {
    std::vector<std::string> receivers;  // entry, aliases, Blue Book, extended rows
    std::vector<std::string> manufacturers;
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
    }
    ManufacturerEntry m;
    cursor = nullptr;
    while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) d.manufacturers.push_back(Bytes(m));
    return d;
}

bool Prefix(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    return before.size() <= after.size() && std::equal(before.begin(), before.end(), after.begin());
}

// What "qelvan check" finds, without line numbers, which an insertion moves.
std::multiset<std::string> Findings(const std::string& bytes) {
    std::multiset<std::string> out;
    for (const Finding& f : CheckText(bytes, CatalogueFileName()))
        out.insert(f.kind + "|" + f.section + "|" + f.key);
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
    int receiversAdded = 0;
    int makersAdded = 0;
    std::vector<std::string> notes;  // what was left out, and why
    std::set<std::string> leftOut;   // the standard names left out
};

// The byte offset just after line `line` (1-based) of text.
std::size_t AfterLine(const std::string& text, int line) {
    std::size_t at = 0;
    for (int n = 0; n < line && at < text.size(); ++n) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return at;
}

// Inserts lines after the last entry of the first section called name (or
// after its heading when it has none); appends the section when there is none.
void InsertIntoSection(std::string& text, const qel::ProfileFile& profile, const char* name,
                       const std::string& lines, const std::string& eol,
                       std::vector<std::pair<std::size_t, std::string>>& inserts) {
    if (lines.empty()) return;
    const qel::ProfileFile::Section* s = profile.FindSection(name);
    if (s == nullptr) {
        inserts.push_back({text.size(), eol + "[" + name + "]" + eol + lines});
        return;
    }
    const int last = s->entries.empty() ? s->line : s->entries.back().line;
    std::size_t at = AfterLine(text, last);
    std::string add = lines;
    if (at == text.size() && !text.empty() && text.back() != '\n') add = eol + add;
    inserts.push_back({at, add});
}

int DoMerge(const Context& ctx, const IgsTable& table, const std::string& tableName,
            const std::string& catalogue, Merge* merge, Dump* before) {
    const std::string eol = catalogue.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    LoadedCopy copy(catalogue);
    if (!copy.loaded())
        return Fail(ctx, "cannot load the catalogue: " + copy.problem());
    *before = DumpLibrary();

    int highest = 0, listed = 0;
    std::set<std::string> unlinkedMakers;  // manufacturer keys of receivers linked to none
    std::set<std::string> resolvedKeys;    // folded keys the catalogue already answers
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
    int makers = 0;
    {
        QelCursor cursor = nullptr;
        ManufacturerEntry m;
        while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) ++makers;
    }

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
    // New list keys must not meet keys already written after the list's end.
    auto keyTaken = [&](const char* section, int from, std::size_t count) -> int {
        for (std::size_t i = 0; i < count; ++i)
            if (profile.FindEntry(section, std::to_string(from + static_cast<int>(i))) != nullptr)
                return from + static_cast<int>(i);
        return -1;
    };

    // New makers, unless receivers of the catalogue name them unlisted: a
    // list entry would link those receivers and change their records, and
    // without one the new receivers would name a maker that is not listed.
    // Their receivers are left out.
    std::vector<std::string> newMakers;
    std::map<std::string, int> leftOut;  // maker -> receivers left out
    kept.clear();
    for (const IgsReceiver* r : add) {
        const std::string name = MakerName(r->maker);
        ManufacturerEntry m;
        if (qel_GetManufacturerEntryByName(name.c_str(), &m) != QEL_FOUND) {
            if (unlinkedMakers.count(FoldedKey(name))) {
                ++leftOut[name];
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
    for (const auto& [maker, count] : leftOut)
        merge->notes.push_back("not added: " + std::to_string(count) + " receivers of " + maker +
                               ": receivers of the catalogue name " + maker +
                               " without a [Manufacturers] entry, and adding one would change "
                               "their records; list it yourself and run again");
    if (highest + static_cast<long>(add.size()) > kHighestId)
        return Fail(ctx, "the catalogue's ids reach " + std::to_string(highest) + ": " +
                             std::to_string(add.size()) + " more receivers would pass 32767");
    if (int k = keyTaken("Receivers", listed, add.size()); k >= 0)
        return Fail(ctx, "the catalogue's [Receivers] list ends before key " + std::to_string(listed) +
                             " but has a key " + std::to_string(k) +
                             " later; mend the list first ('qelvan check' shows it)");
    if (int k = keyTaken("Manufacturers", makers, newMakers.size()); k >= 0)
        return Fail(ctx, "the catalogue's [Manufacturers] list ends before key " +
                             std::to_string(makers) + " but has a key " + std::to_string(k) +
                             " later; mend the list first ('qelvan check' shows it)");

    std::string receiverLines, makerLines, sections;
    for (std::size_t i = 0; i < newMakers.size(); ++i)
        makerLines += std::to_string(makers + static_cast<int>(i)) + "=" + newMakers[i] + eol;
    const std::vector<std::vector<std::string>> aliases = Aliases(add, taken);
    for (std::size_t i = 0; i < add.size(); ++i) {
        const std::string key = std::to_string(listed + static_cast<int>(i));
        receiverLines += key + "=" + add[i]->name + eol;
        if (add[i]->name.size() == kWholeName) merge->expectedFindings.insert("name-length|Receivers|" + key);
        sections += eol + Section(*add[i], highest + 1 + static_cast<int>(i), aliases[i], eol);
    }
    std::vector<std::pair<std::size_t, std::string>> inserts;
    std::string text = catalogue;
    InsertIntoSection(text, profile, "Manufacturers", makerLines, eol, inserts);
    InsertIntoSection(text, profile, "Receivers", receiverLines, eol, inserts);
    if (!sections.empty()) {
        std::string tail = (text.empty() || text.back() == '\n') ? "" : eol;
        tail += eol + Heading("Added", tableName, table, eol) + sections;
        inserts.push_back({text.size(), tail});
    }
    // Later offsets first, so that earlier ones stay valid; at one offset,
    // the order of the calls above.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        std::string piece = inserts[i].second;
        // Pieces at one offset go in call order.
        while (i + 1 < inserts.size() && inserts[i + 1].first == inserts[i].first)
            piece += inserts[++i].second;
        text.insert(inserts[i].first, piece);
    }
    merge->text = std::move(text);
    merge->receiversAdded = static_cast<int>(add.size());
    merge->makersAdded = static_cast<int>(newMakers.size());
    return kExitFound;
}

}  // namespace

std::string IgsCatalogue(const IgsTable& table, const std::string& tableName) {
    const std::string eol = "\n";
    std::string out = "; receiver.ini: the IGS standard receiver names as a QELVAN32 catalogue." + eol +
                      ";" + eol + Heading("Generated", tableName, table, eol) +
                      "; Maker names are cut to the 19 characters a \"Manufacturer\" value keeps." + eol +
                      "; \"qelvan check\" reports each name of 20 characters: a lookup by name keeps" + eol +
                      "; 19 of them, so only the lookup by name or alias finds those receivers." + eol +
                      eol + "[Manufacturers]" + eol +
                      "; No maker here is the home manufacturer: 0 is the placeholder below." + eol +
                      "Corvane=0" + eol + "0=Unknown" + eol;
    std::vector<std::string> makers;
    for (const std::string& m : table.makers) {
        const std::string name = MakerName(m);
        if (std::find(makers.begin(), makers.end(), name) == makers.end()) makers.push_back(name);
    }
    for (std::size_t i = 0; i < makers.size(); ++i)
        out += std::to_string(i + 1) + "=" + makers[i] + eol;
    out += eol + "[Receivers]" + eol;
    std::vector<const IgsReceiver*> all;
    for (const IgsReceiver& r : table.receivers) all.push_back(&r);
    for (std::size_t i = 0; i < all.size(); ++i)
        out += std::to_string(i) + "=" + all[i]->name + eol;
    const std::vector<std::vector<std::string>> aliases = Aliases(all, {});
    for (std::size_t i = 0; i < all.size(); ++i)
        out += eol + Section(*all[i], static_cast<int>(i) + 1, aliases[i], eol);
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
        if (int status = DoMerge(ctx, table, tableName, catalogue, &merge, &before); status != kExitFound)
            return status;
        text = merge.text;
    }

    // Before writing: the output loads, every standard name leads to a
    // receiver that has it as name or alias, the catalogue's records are
    // unchanged, and the checker finds nothing new.
    {
        LoadedCopy copy(text);
        if (!copy.loaded()) return Fail(ctx, "cannot load the output to verify it: " + copy.problem());
        for (const IgsReceiver& r : table.receivers) {
            ReceiverEntry e;
            if (!merge.leftOut.count(r.name) && qel_GetReceiverEntryByNameOrAlias(r.name.c_str(), &e) == QEL_NOT_FOUND)
                return Fail(ctx, "internal error: the output does not resolve " + Quoted(r.name));
        }
        if (!o.into.empty()) {
            const Dump after = DumpLibrary();
            if (!Prefix(before.receivers, after.receivers) ||
                !Prefix(before.manufacturers, after.manufacturers))
                return Fail(ctx, "internal error: the catalogue's records would change");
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
    const std::size_t added = o.into.empty() ? table.receivers.size() : static_cast<std::size_t>(merge.receiversAdded);
    const std::size_t makers = o.into.empty() ? table.makers.size() : static_cast<std::size_t>(merge.makersAdded);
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
