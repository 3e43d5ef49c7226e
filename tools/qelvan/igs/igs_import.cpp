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
#include "check/record.h"
#include "edit/diff.h"
#include "edit/edit_commands.h"
#include "edit/edits.h"
#include "files/checked_write.h"
#include "files/interrupt.h"
#include "files/line_edits.h"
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
void AddSection(std::vector<std::string>& lines, const IgsReceiver& r, const std::string& maker, int id,
                const std::vector<std::string>& aliases) {
    lines.insert(lines.end(), {"", "[" + r.name + "]", "RxId=" + std::to_string(id),
                               "Manufacturer=" + maker});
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

// What the library answers for the lists a merge extends: the makers'
// names in list order, and the size of the home manufacturer's walk.
struct Dump {
    std::vector<std::string> manufacturerNames;
    std::size_t home = 0;
};

Dump DumpLibrary() {
    Dump d;
    QelCursor cursor = nullptr;
    ManufacturerEntry m;
    while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND) d.manufacturerNames.push_back(Field(m.name));
    cursor = nullptr;
    ReceiverEntry e;
    while (qel_GetNextCVRReceiverEntry(&cursor, &e, 1) == QEL_FOUND) ++d.home;
    return d;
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

// Appends lines after the text's last line, each ended by end, the file's
// own line end: a last line ended otherwise (a lone CR in a CR LF file)
// does not set the end of the block. A last line without an end gets one
// first, and an end never joins the last line's CR into one CR LF.
void AppendBlock(std::string* text, const std::string& end, const std::vector<std::string>& lines) {
    const char last = text->empty() ? '\n' : text->back();
    if ((last != '\n' && last != '\r') || (last == '\r' && end[0] == '\n')) *text += end;
    for (const std::string& line : lines) *text += line + end;
}

int DoMerge(const Context& ctx, const IgsTable& table, const std::string& tableName, const ImportOptions& options,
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
    const int makers = static_cast<int>(before->manufacturerNames.size());

    // The makers given as our own: each IGS maker of the table onto a
    // manufacturer the catalogue lists.
    std::map<std::string, std::string> ours;  // folded IGS maker -> listed name
    for (const std::string& given : options.makers) {
        const std::size_t eq = given.find('=');
        const std::string igs = eq == std::string::npos ? "" : given.substr(0, eq);
        const std::string own = eq == std::string::npos ? "" : given.substr(eq + 1);
        if (igs.empty() || own.empty()) return Fail(ctx, "--maker takes IGSNAME=OURS, not " + Quoted(given));
        if (std::none_of(table.makers.begin(), table.makers.end(),
                         [&](const std::string& m) { return FoldedKey(MakerName(m)) == FoldedKey(MakerName(igs)); }))
            return Fail(ctx, "--maker " + Quoted(given) + ": the table has no maker " + Quoted(igs));
        ManufacturerEntry m;
        if (qel_GetManufacturerEntryByName(own.c_str(), &m) != QEL_FOUND) {
            std::string listed;
            for (const std::string& name : before->manufacturerNames) listed += (listed.empty() ? "" : ", ") + Quoted(name);
            return Fail(ctx, "--maker " + Quoted(given) + ": the catalogue lists no manufacturer " + Quoted(own) +
                                 " (it lists " + listed + ")");
        }
        ours[FoldedKey(MakerName(igs))] = Field(m.name);
    }
    const auto makerOf = [&ours](const IgsReceiver& r) {
        const auto it = ours.find(FoldedKey(MakerName(r.maker)));
        return it == ours.end() ? MakerName(r.maker) : it->second;
    };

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
        const std::string name = makerOf(*r);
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
            if (cut.count(FoldedKey(makerOf(*r))))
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
    for (const std::string& problem : {ListGapProblem(profile, texts.receivers, listed, add.size()),
                                       ListGapProblem(profile, texts.manufacturers, makers, newMakers.size())})
        if (!problem.empty()) return Fail(ctx, problem);

    std::vector<std::string> receiverLines, makerLines, sections;
    for (std::size_t i = 0; i < newMakers.size(); ++i)
        makerLines.push_back(std::to_string(makers + static_cast<int>(i)) + "=" + newMakers[i]);
    const std::vector<std::vector<std::string>> aliases = Aliases(add, taken);
    for (std::size_t i = 0; i < add.size(); ++i) {
        const std::string key = std::to_string(listed + static_cast<int>(i));
        receiverLines.push_back(key + "=" + add[i]->name);
        if (add[i]->name.size() == kWholeName) merge->expectedFindings.insert("name-length|Receivers|" + key);
        AddSection(sections, *add[i], makerOf(*add[i]), highest + 1 + static_cast<int>(i), aliases[i]);
        merge->receivers.push_back(add[i]->name);
    }
    LineEdits edits(catalogue);
    edits.AppendToSection(texts.manufacturers, makerLines);
    edits.AppendToSection(texts.receivers, receiverLines);
    merge->text = edits.Result();
    if (!sections.empty()) {
        std::vector<std::string> tail = {""};
        const std::vector<std::string> heading = Heading("Added", tableName, table);
        tail.insert(tail.end(), heading.begin(), heading.end());
        tail.insert(tail.end(), sections.begin(), sections.end());
        AppendBlock(&merge->text, edits.End(), tail);
    }
    merge->firstId = highest + 1;
    merge->makers = newMakers;
    merge->firstMaker = makers;
    return kExitFound;
}

// What the library must read in a merge's text: the catalogue's receivers
// and makers as they were, then those added at the lists' ends.
Edit Expected(const std::string& catalogue, const std::string& text, const Merge& merge) {
    qel::ProfileFile profile;
    profile.LoadFromMemory(catalogue.data(), catalogue.size());
    Edit e;
    e.status = EditStatus::kChanged;
    e.text = text;
    e.expected = ViewReceivers(profile);
    for (std::size_t i = 0; i < merge.receivers.size(); ++i)
        e.added.push_back([name = merge.receivers[i], id = merge.firstId + static_cast<int>(i)](const ReceiverView& v) {
            return Field(v.entry.name) == name && v.entry.id == id ? std::string() : "would not be " + Quoted(name);
        });
    e.makersAdded = merge.makers;
    return e;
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
    for (std::size_t i = 0; i < all.size(); ++i) AddSection(lines, *all[i], MakerName(all[i]->maker), static_cast<int>(i) + 1, aliases[i]);
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

int ImportIgs(const Context& ctx, const ImportOptions& o) {
    IgsTable table;
    std::string error;
    if (!LoadIgsTable(o.table, &table, &error)) return Fail(ctx, error);
    // Without --output the merge replaces the catalogue itself.
    const bool inPlace = o.output.empty();
    if (inPlace && o.into.empty())
        return Fail(ctx, "give --output FILE, or --into CATALOGUE to add to that catalogue in place");
    const std::string output = inPlace ? o.into : o.output;
    if (SameFile(output, o.table)) return Fail(ctx, "the output '" + output + "' is the table itself");
    if (!inPlace && !o.into.empty() && SameFile(o.output, o.into))
        return Fail(ctx, "the output '" + o.output + "' is the catalogue itself; name a new file, or leave "
                         "out --output to add to the catalogue in place");
    std::error_code ec;
    if (!inPlace && fs::exists(o.output, ec) && !o.force && !o.dryRun)
        return Fail(ctx, "'" + o.output + "' exists; give --force to write over it");
    if (fs::is_directory(output, ec)) return Fail(ctx, "'" + output + "' is a folder");
    const std::string tableName = fs::path(o.table).filename().string();
    // In place, no other edit may run meanwhile.
    EditLock lock;
    if (inPlace && !o.dryRun && !lock.Take(o.into, &error)) return Fail(ctx, error);
    if (const std::string ro = inPlace && !o.dryRun ? ReadOnlyProblem(o.into) : ""; !ro.empty()) return Fail(ctx, ro);
    // What is at the output now: the write refuses to replace a file that
    // changes, or appears, while the merge runs.
    FileStamp outputWas;
    const bool outputStamped = inPlace || TakeStamp(o.output, &outputWas, &error);

    std::string text;
    Merge merge;
    Dump before;
    std::string catalogue;
    if (o.into.empty()) {
        text = IgsCatalogue(table, tableName);
    } else {
        if (!ReadStamped(o.into, &catalogue, inPlace ? &outputWas : nullptr, &error)) return Fail(ctx, error);
        if (const std::string why = UnwritableEncoding(catalogue); !why.empty())
            return Fail(ctx, "cannot add to the catalogue '" + o.into + "': " + why +
                                 "; save it as text of one byte a character (Windows-1252) and run again");
        if (int status = DoMerge(ctx, table, tableName, o, catalogue, &merge, &before); status != kExitFound)
            return status;
        text = merge.text;
    }
    // A merge that adds nothing writes nothing, as an edit that changes nothing.
    const bool unchanged = !o.into.empty() && merge.receivers.empty() && merge.makers.empty();

    long homeGained = 0;  // merges: receivers the home walk gains
    // Before writing: the output loads, every standard name leads to a
    // receiver that has it as name or alias, the library answers as before
    // but for the receivers and makers added at the lists' ends, and the
    // checker finds nothing new.
    if (!unchanged) {
        LoadedCopy copy(text);
        if (!copy.loaded()) return Fail(ctx, "cannot load the output to verify it: " + copy.problem());
        for (const IgsReceiver& r : table.receivers) {
            ReceiverEntry e;
            if (!merge.leftOut.count(r.name) && qel_GetReceiverEntryByNameOrAlias(r.name.c_str(), &e) == QEL_NOT_FOUND)
                return Fail(ctx, "internal error: the output does not resolve " + Quoted(r.name));
        }
        if (!o.into.empty()) {
            if (const std::string changed = VerifyEdit(catalogue, Expected(catalogue, text, merge)); !changed.empty())
                return Fail(ctx, "internal error: " + changed);
            homeGained = static_cast<long>(DumpLibrary().home) - static_cast<long>(before.home);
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
    std::string diff;  // dry run: what the write would change
    if (unchanged) {
        // Nothing to show or write.
    } else if (o.dryRun) {
        std::string was;
        if (inPlace)
            was = catalogue;
        else if (fs::exists(o.output, ec) && !ReadStamped(o.output, &was, nullptr, &error))
            return Fail(ctx, error);
        diff = UnifiedDiff(was, text, output, output);
        if (!ctx.json) ctx.out << diff;
    } else {
        WriteOptions write;
        if (outputStamped) write.unchangedSince = &outputWas;
        if (inPlace) write.lock = &lock;
        switch (CheckedWrite(output, text, write, &error)) {
            case WriteStatus::kWritten: break;
            case WriteStatus::kInterrupted: Fail(ctx, error); return InterruptExitStatus();
            case WriteStatus::kFailed: return Fail(ctx, error);
        }
    }

    for (const std::string& note : merge.notes) ctx.err << "qelvan: " << note << "\n";
    const std::size_t added = o.into.empty() ? table.receivers.size() : merge.receivers.size();
    const std::size_t makers = o.into.empty() ? table.makers.size() : merge.makers.size();
    if (ctx.json) {
        nlohmann::ordered_json notes = nlohmann::ordered_json::array();
        for (const std::string& note : merge.notes) notes.push_back(ToUtf8(note));
        ctx.out << nlohmann::ordered_json{{"output", PathToUtf8(output)},
                                          {"into", o.into.empty() ? nlohmann::ordered_json(nullptr)
                                                                  : nlohmann::ordered_json(PathToUtf8(o.into))},
                                          {"table", PathToUtf8(o.table)},
                                          {"newest_change", table.newestChange},
                                          {"receivers_added", added},
                                          {"makers_added", makers},
                                          {"home_walk_gained", o.into.empty() ? nlohmann::ordered_json(nullptr)
                                                                              : nlohmann::ordered_json(homeGained)},
                                          {"dry_run", o.dryRun},
                                          {"diff", o.dryRun ? nlohmann::ordered_json(ToUtf8(diff)) : nlohmann::ordered_json(nullptr)},
                                          {"notes", notes}}
                       .dump(2)
                << "\n";
        return unchanged ? kExitNotFound : kExitFound;
    }
    if (unchanged) {
        ctx.out << "nothing written: 0 receivers and 0 makers to add to " << o.into << " from " << tableName << "\n";
        return kExitNotFound;
    }
    const char* const wrote = o.dryRun ? "would write " : "wrote ";
    if (o.into.empty())
        ctx.out << wrote << output << ": " << added << " receivers of " << makers
                << " makers from " << tableName << "\n";
    else if (inPlace)
        ctx.out << wrote << output << ": " << added << " receivers and " << makers << " makers added from "
                << tableName << "\n";
    else
        ctx.out << wrote << output << ": " << o.into << " with " << added << " receivers and "
                << makers << " makers added from " << tableName << "\n";
    if (!o.into.empty())
        ctx.out << "the home manufacturer's walk gains " << homeGained << " receivers\n";
    if (o.dryRun) ctx.out << "dry run: nothing written\n";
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
