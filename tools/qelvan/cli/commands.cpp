// The commands answer only through the library's exported functions; the
// check command alone reads the file itself.
#include "cli/commands.h"

#include "view/catalogue.h"
#include "catalogue/limits.h"
#include "check/check.h"
#include "view/locate.h"
#include "view/nearest.h"
#include "text.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace qelvan {

namespace fs = std::filesystem;

namespace {

// The messages in OpenCatalogue and BesideText spell this bound out as 127 characters, so a change
// of qel::kPathSize has to be carried into their wording too.
constexpr std::size_t kMaxConfigPath = qel::kPathSize - 1;  // the library's path, unterminated
const char kListHint[] = "'qelvan list --all' shows every receiver";

// Folds an id typed as unsigned onto the library's signed 16 bits: 65535 becomes -1 and 40000
// becomes -25536, while -32768 to 32767 stay as they are. Larger numbers would lose their high
// bits silently, so callers check the range first.
short Low16(int value) { return static_cast<short>(static_cast<unsigned short>(value & 0xFFFF)); }

// dump throws on a string that is not valid UTF-8, which is why the commands pass names and
// command-line text through ToUtf8 before they put them into a document.
void PrintJson(const Context& ctx, const json& document) { ctx.out << document.dump(2) << "\n"; }

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// The exit status of a lookup that found the receiver.
int FoundStatus(int result) { return result == QEL_DISABLED ? kExitDisabled : kExitFound; }

// ---- Records as text ----

Table ReceiverTable(bool withAliases = false) {
    // The order of these columns is the order in which Row gives its cells; a column added here
    // needs its cell there.
    std::vector<std::string> header{"ID", "OLD ID", "NAME", "MANUFACTURER", "ENABLED", "L2"};
    if (withAliases) header.push_back("ALIASES");
    return Table(header);
}

// The manufacturer text, marked when it names no listed manufacturer.
std::string ManufacturerCell(const ReceiverEntry& e) {
    return FieldText(e.manufacturer) + (ManufacturerMatched(e) ? "" : " (unlisted)");
}

// Gives the six fixed cells only. ListReceivers appends the alias cell itself when it asked
// ReceiverTable for that column.
std::vector<std::string> Row(const ReceiverEntry& e) {
    return {std::to_string(e.id), std::to_string(e.oldId), Name(e), ManufacturerCell(e),
            YesNo(Enabled(e)), YesNo(HasL2(e))};
}

// Reads values[0] to values[n-1], so n must not pass the length of the array. Two blanks stand
// between the numbers and none before the first.
std::string Numbers(const double* values, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "  " : "") + FormatNumber(values[i]);
    return out;
}

// ---- Naming a receiver ----

bool ParseInteger(const std::string& text, int* value) {
    if (text.empty()) return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A sign alone is no number. The limit of 7 characters keeps std::stoi below from overflowing,
    // since the largest text that passes is 9999999; it also means that "00000012" is taken for a
    // name.
    if (i == text.size() || text.size() > 7) return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    *value = std::stoi(text);
    // The range takes both the signed and the unsigned spelling of a 16-bit id, which Low16 then
    // folds together. The value is stored before this test: "70000" writes 70000 and returns
    // false, so callers use it only after true.
    return *value >= -32768 && *value <= 65535;
}

// The result starts as not found, so that Resolve can go on to the names when the text is no
// number. Callers read entry for any other result, QEL_DISABLED included.
struct Lookup {
    int result = QEL_NOT_FOUND;
    ReceiverEntry entry{};
};

// A receiver named on the command line: a number is an id first (a
// receiver may still be named "12"), then a name or alias as find takes it.
Lookup Resolve(const std::string& idOrName) {
    Lookup l;
    int id = 0;
    // Text that ParseInteger refuses, such as "70000" or "12a", skips the id lookup and leaves the
    // result at QEL_NOT_FOUND. "65535" and "-1" ask for the same id.
    if (ParseInteger(idOrName, &id)) l.result = qel_GetReceiverEntryById(Low16(id), &l.entry);
    // Reached by text that is no number and also by a number that is nobody's id. A disabled
    // receiver found by its id stops here, because its result is QEL_DISABLED and not
    // QEL_NOT_FOUND.
    if (l.result == QEL_NOT_FOUND)
        l.result = qel_GetReceiverEntryByNameOrAlias(idOrName.c_str(), &l.entry);
    return l;
}

// Answers a receiver that is not there: in JSON the query with
// "found": false and the nearest receivers, in text one line naming them.
int AnswerMiss(const Context& ctx, json doc, const std::string& what, const std::string& text,
               bool suggest) {
    // Without suggest the list stays empty, which gives an empty "suggestions" array in JSON and
    // the plain hint in text.
    const std::vector<Suggestion> near = suggest ? NearestReceivers(text) : std::vector<Suggestion>{};
    if (ctx.json) {
        json list = json::array();
        for (const Suggestion& s : near)
            list.push_back({{"id", s.id}, {"name", ToUtf8(s.name)}});
        // The caller has already put the query into doc; the keys added here complete it.
        // "receiver" is null and not left out, so a reader finds the same key on a hit and on a
        // miss.
        doc["found"] = false;
        doc["receiver"] = nullptr;
        doc["suggestions"] = std::move(list);
        PrintJson(ctx, doc);
        return kExitNotFound;
    }
    std::string line = "qelvan: no receiver has the " + what + " " + Quoted(text);
    for (std::size_t i = 0; i < near.size(); ++i) {
        const Suggestion& s = near[i];
        // The test for the first comes before the test for the last, so a single suggestion gets
        // no " or ". Three of them, A, B and C, join as "; did you mean A, B or C".
        line += i == 0 ? "; did you mean " : i + 1 == near.size() ? " or " : ", ";
        line += Quoted(s.name) + " (id " + std::to_string(s.id);
        if (s.via_alias) line += ", alias " + Quoted(s.matched);
        line += ")";
    }
    // With suggestions the line is a question and closes with a question mark before the hint;
    // without them a semicolon joins the two. The text goes to err, so a miss writes nothing to
    // out.
    ctx.err << line << (near.empty() ? "; " : "? ") << kListHint << "\n";
    return kExitNotFound;
}

// Answers a lookup that found e with the library's result r: the query
// document with the record, or a one-row table.
int AnswerFound(const Context& ctx, json doc, int r, const ReceiverEntry& e) {
    if (ctx.json) {
        doc["found"] = true;
        doc["receiver"] = ReceiverJson(e);
        PrintJson(ctx, doc);
    } else {
        Table table = ReceiverTable();
        table.Add(Row(e));
        ctx.out << table.Render();
    }
    // The status comes from r and not from the output form: a disabled receiver is printed like
    // any other and differs in kExitDisabled alone.
    return FoundStatus(r);
}

// A miss of a receiver named by id, name or alias; a number gets no
// suggestions, since names are not near numbers.
int AnswerResolveMiss(const Context& ctx, json doc, const std::string& idOrName) {
    int id = 0;
    // Parses the text the same way as Resolve, so the message names what was really tried. "12"
    // was sought as an id too and gets no suggestions; "70000" is out of range, counts as a name
    // and gets them.
    const bool number = ParseInteger(idOrName, &id);
    return AnswerMiss(ctx, std::move(doc), number ? "id, name or alias" : "name or alias",
                      idOrName, !number);
}

// ---- The catalogue's state ----

// Says which of the two lists the load left empty. file: where it read.
void WarnIfEmpty(const Context& ctx, const std::string& file) {
    // Disabled receivers are asked for as well, so a catalogue whose receivers are all disabled
    // does not count as empty.
    const bool noReceivers = Receivers(true, false).empty();
    const bool noMakers = Manufacturers().empty();
    if (!noReceivers && !noMakers) return;
    std::string what = noReceivers && noMakers ? "no receivers and no manufacturers"
                       : noReceivers ? "no receivers (its [Receivers] section lists none)"
                                     : "no manufacturers (its [Manufacturers] section lists none)";
    // A warning only: OpenCatalogue still reports success and the command runs on whatever was
    // loaded. It goes to err, which keeps a JSON document on out whole.
    ctx.err << "qelvan: warning: " << file << " holds " << what << "; run 'qelvan check " << file
            << "' to see why\n";
}

}  // namespace

namespace {

// The fallback place as the messages name it.
std::string BesideText(const LoadLocations& where) {
    return where.besideLibrary.empty()
               ? "receiver.ini beside the library (not tried: the library's path is unknown, "
                 "or the file's would pass 127 characters)"
               : where.besideLibrary;
}

}  // namespace

int OpenCatalogue(const Context& ctx, const std::string& dir) {
    if (dir.empty()) {
        const LoadLocations where = FindLoadLocations();
        const std::string read = LoadedFile(where);
        // The file is looked for again now, after the library has read it, because the warning has
        // to name a file that 'qelvan check' can open.
        if (PathExists(read)) {
            WarnIfEmpty(ctx, read);
            return kExitFound;
        }
        // The file may be gone while the lists the library built from it are still in memory.
        // Either list with an entry is enough to answer from, so the lack of a file matters only
        // when both are empty.
        if (!Receivers(true, false).empty() || !Manufacturers().empty()) return kExitFound;
        // Without a configFile there is no path to show, so the message says where the setting was
        // sought instead.
        std::string looked = where.configFile.empty()
                                 ? "in " + where.configSource
                                 : where.configFile + " (" + where.configSource + ")";
        return Fail(
            ctx, "the library found no catalogue: it looked for " + looked + ", then for " +
                     BesideText(where) +
                     "; pass --dir FOLDER with the folder that holds receiver.ini, or put the file "
                     "in one of those places");
    }
    fs::path folder(dir);
    std::error_code ec;
    // The error_code forms of these calls answer false on a file system error where the plain ones
    // would throw, so an unreadable path ends in the messages below.
    if (fs::is_regular_file(folder, ec)) {
        // A path to receiver.ini itself names its folder.
        if (Folded(folder.filename().string()) != CatalogueFileName())
            return Fail(ctx, "--dir takes the folder that holds receiver.ini, not the file " + dir +
                                 "; the library reads only files named receiver.ini");
        folder = folder.parent_path();
        // A bare "receiver.ini" has an empty parent path, which names no folder; "." makes it the
        // current one.
        if (folder.empty()) folder = ".";
    } else if (!fs::is_directory(folder, ec)) {
        return Fail(
            ctx, "there is no folder " + dir + "; pass --dir the folder that holds receiver.ini");
    }
    const std::string file = (folder / CatalogueFileName()).string();
    if (!fs::exists(folder / CatalogueFileName(), ec))
        return Fail(ctx, "there is no receiver.ini in " + folder.string() +
                             "; pass --dir the folder that holds it");
    // The limit applies to the path as typed and not to its absolute form, which is why a relative
    // --dir can help. With a separator and the 12 characters of receiver.ini added, a folder of
    // 114 characters just passes and one of 115 is refused.
    if (file.size() > kMaxConfigPath)
        return Fail(
            ctx, "the path " + file +
                     " is longer than 127 characters, which the library cannot "
                     "read; move the catalogue to a shorter path or give --dir as a relative path");
    // The library answers 1 when either list came out empty.
    if (qel_Initialize(folder.string().c_str()) != 0) WarnIfEmpty(ctx, file);
    // Also returned when a list came out empty, since WarnIfEmpty has said so; the command that
    // follows then reports its own miss.
    return kExitFound;
}

int ListReceivers(const Context& ctx, const ListOptions& options) {
    const std::vector<ReceiverEntry> receivers =
        Receivers(options.includeDisabled, options.homeOnly);
    // Settled once for the three output forms below, so they agree: with no receivers JSON still
    // prints an empty list, and the status is kExitNotFound.
    const int status = receivers.empty() ? kExitNotFound : kExitFound;
    // The aliases of a receiver, or none when they cannot be read: it
    // shares its id with an earlier receiver, whose aliases the library gives.
    const auto aliasesOf = [](const ReceiverEntry& e) -> std::optional<std::vector<AliasEntry>> {
        // No value and an empty vector mean different things here: the first becomes null in JSON,
        // the second an empty array for a receiver that has no aliases.
        if (EarlierWithSameId(e)) return std::nullopt;
        return Aliases(e.id);
    };
    // Tested first, so the names alone are printed even when aliases were asked for too.
    if (options.namesOnly) {
        json names = json::array();
        for (const ReceiverEntry& e : receivers) {
            // Text is written name by name as the catalogue holds it. The UTF-8 array is filled in
            // both modes but printed only for JSON.
            if (!ctx.json) ctx.out << Name(e) << "\n";
            names.push_back(ToUtf8(Name(e)));
        }
        if (ctx.json) PrintJson(ctx, names);
        return status;
    }
    if (ctx.json) {
        json list = json::array();
        for (const ReceiverEntry& e : receivers) {
            json r = ReceiverJson(e);
            if (options.aliases) {
                const auto aliases = aliasesOf(e);
                // Starts as null for a receiver whose aliases cannot be told apart from an earlier
                // one's, and the loop that fills an array is then skipped.
                json a = aliases ? json::array() : json(nullptr);
                if (aliases)
                    for (const AliasEntry& alias : *aliases)
                        a.push_back(AliasJson(alias));
                r["aliases"] = std::move(a);
            }
            list.push_back(std::move(r));
        }
        PrintJson(ctx, {{"includeDisabled", options.includeDisabled},
                        {"homeOnly", options.homeOnly},
                        {"receivers", std::move(list)}});
        return status;
    }
    // In text an empty result prints not even a header; the exit status alone carries the answer.
    if (receivers.empty()) return status;
    Table table = ReceiverTable(options.aliases);
    for (const ReceiverEntry& e : receivers) {
        std::vector<std::string> row = Row(e);
        if (options.aliases) {
            std::string cell;
            // Asking the library by this id would give the earlier receiver's aliases, so the cell
            // names that receiver and shows none as this one's.
            if (const auto earlier = EarlierWithSameId(e)) {
                cell = "(unreadable: id shared with " + Name(*earlier) + ")";
            } else {
                for (const AliasEntry& alias : Aliases(e.id))
                    cell += (cell.empty() ? "" : " | ") + FieldText(alias.text);
            }
            row.push_back(cell);
        }
        table.Add(row);
    }
    ctx.out << table.Render();
    return status;
}

int FindReceiver(const Context& ctx, const std::string& text, bool nameOnly) {
    ReceiverEntry e;
    const int r = nameOnly ? qel_GetReceiverEntryByName(text.c_str(), &e)
                           : qel_GetReceiverEntryByNameOrAlias(text.c_str(), &e);
    json doc = {{"query", ToUtf8(text)}, {"lookup", nameOnly ? "name" : "nameOrAlias"}};
    if (r == QEL_NOT_FOUND)
        return AnswerMiss(ctx, std::move(doc), nameOnly ? "name" : "name or alias", text, true);
    // Three cases come out of this: no value when the name itself matched, a text when that alias
    // is known, and an empty text when an alias matched but cannot be quoted. The lines below
    // treat each differently.
    const std::optional<std::string> alias =
        nameOnly ? std::nullopt : MatchedAlias(text, e);
    doc["via"] = alias ? "alias" : "name";
    // An alias without a known text is written as null, so "via" can say "alias" without an empty
    // string passing for its wording.
    if (alias) doc["alias"] = alias->empty() ? json(nullptr) : json(ToUtf8(*alias));
    // AnswerFound takes doc over and prints it, so "via" and "alias" have to be set before this
    // call. In text mode the line on the alias follows the table.
    const int status = AnswerFound(ctx, std::move(doc), r, e);
    if (alias && !ctx.json)
        ctx.out << "matched by " << (alias->empty() ? "an alias" : "its alias " + Quoted(*alias))
                << "\n";
    return status;
}

int FindByOldId(const Context& ctx, int oldId, bool l2) {
    ReceiverEntry e;
    const int r = qel_GetReceiverEntryByOldCVRId(Low16(oldId), l2 ? 1 : 0, &e);
    // Shows the id after folding, as the library was asked for it: a query for 65535 is reported
    // as -1.
    json doc = {{"oldId", Low16(oldId)}, {"l2", l2}};
    if (r == QEL_NOT_FOUND) {
        // Writes its own miss instead of calling AnswerMiss, because old ids are numbers and have
        // no nearest names to offer; the JSON therefore has no "suggestions" key.
        if (ctx.json) {
            doc["found"] = false;
            doc["receiver"] = nullptr;
            PrintJson(ctx, doc);
        } else {
            ctx.err << "qelvan: no home receiver " << (l2 ? "with" : "without")
                    << " L2 has the old id " << Low16(oldId)
                    << "; 'qelvan list --home --all' shows them"
                    << (l2 ? "" : ", and --l2 asks for the L2 one") << "\n";
        }
        return kExitNotFound;
    }
    return AnswerFound(ctx, std::move(doc), r, e);
}

int ShowReceiver(const Context& ctx, const std::string& idOrName) {
    const Lookup found = Resolve(idOrName);
    if (found.result == QEL_NOT_FOUND)
        return AnswerResolveMiss(ctx, {{"query", ToUtf8(idOrName)}}, idOrName);
    const ReceiverEntry& e = found.entry;

    std::vector<std::string> notes;
    if (const auto earlier = EarlierWithSameId(e))
        notes.push_back(
            "its id " + std::to_string(e.id) + " is also the id of " + Quoted(Name(*earlier)) +
            ", listed earlier: the aliases, Blue Book descriptors and extended rows that the "
            "library gives for this id, shown here, are that receiver's");
    // This call and the Blue Book and extended row calls below take the id and not the entry, so
    // for a shared id they speak of the earlier receiver. The note above says so to the user.
    const std::vector<AliasEntry> aliases = Aliases(e.id);
    BlueBookEntry bb;
    qel_GetBlueBookEntryById(e.id, &bb);
    ExtendedObsParms rows;
    // QEL_NO_ROWS is no failure here: the rows are printed all the same, marked as built-in
    // values.
    const bool builtIn = qel_GetExtendedObsParms(e.id, &rows) == QEL_NO_ROWS;
    ManufacturerEntry maker;
    // Looked up by the id in the entry, apart from ManufacturerMatched. When no manufacturer has
    // that id, maker is not read and JSON gets null.
    const bool hasMaker = qel_GetManufacturerEntryById(e.manufacturerId, &maker) == QEL_FOUND;
    const std::optional<short> home = HomeManufacturerId();
    // Without a home manufacturer this is false for any receiver; the first half of the test keeps
    // an empty optional from being read.
    const bool isHome = home && *home == e.manufacturerId;
    const bool matched = ManufacturerMatched(e);

    if (ctx.json) {
        json a = json::array();
        for (const AliasEntry& alias : aliases)
            a.push_back(AliasJson(alias));
        json rowList = json::array();
        for (const auto& row : rows.rows)
            rowList.push_back(NumbersJson(row, 4));
        json notesJson = json::array();
        for (const std::string& n : notes)
            notesJson.push_back(ToUtf8(n));
        PrintJson(ctx, {{"query", ToUtf8(idOrName)},
                        {"found", true},
                        {"receiver", ReceiverJson(e)},
                        {"manufacturerEntry",
                         hasMaker ? json{{"id", maker.id}, {"name", ToUtf8(FieldText(maker.name))}}
                                  : json(nullptr)},
                        {"home", isHome},
                        {"aliases", std::move(a)},
                        {"blueBook", BlueBookJson(bb)},
                        {"extended", {{"builtIn", builtIn}, {"rows", std::move(rowList)}}},
                        {"notes", std::move(notesJson)}});
        return FoundStatus(found.result);
    }

    std::ostream& out = ctx.out;
    Table fields({"", ""});
    fields.Add({"  id", std::to_string(e.id)});
    fields.Add({"  old id", std::to_string(e.oldId)});
    // The bracket opened here is closed after the optional parts. An unmatched home receiver with
    // manufacturer id 3 reads "(id 3, matches no manufacturer, home)"; a matched one gets the
    // listed name only where it differs from the receiver's own text.
    std::string makerText = FieldText(e.manufacturer) + " (id " + std::to_string(e.manufacturerId);
    if (!matched)
        makerText += ", matches no manufacturer";
    else if (hasMaker && FieldText(maker.name) != FieldText(e.manufacturer))
        makerText += ", " + FieldText(maker.name);
    makerText += isHome ? ", home)" : ")";
    fields.Add({"  manufacturer", makerText});
    fields.Add({"  enabled", YesNo(Enabled(e))});
    fields.Add({"  L2", YesNo(HasL2(e))});
    fields.Add({"  alias count", std::to_string(e.aliasCount)});
    fields.Add({"  parameters", Numbers(e.parms, 10)});
    out << Name(e) << "\n" << fields.Render(false);

    out << "Aliases\n";
    if (aliases.empty()) out << "  (none)\n";
    for (const AliasEntry& alias : aliases)
        out << "  Alias" << alias.index << "  " << FieldText(alias.text) << "\n";

    Table book({"", ""});
    book.Add({"  NGS code", FieldText(bb.ngsCode)});
    book.Add({"  manufacturer", FieldText(bb.manufacturer)});
    book.Add({"  type", FieldText(bb.type)});
    book.Add({"  model", FieldText(bb.model)});
    out << "Blue Book\n" << book.Render(false);

    out << (builtIn ? "Extended rows: all built-in values (no row comes from the file)\n"
                    : "Extended rows\n");
    Table table({"  ROW", "VALUE 0", "VALUE 1", "VALUE 2", "VALUE 3"});
    // Ten rows of four values are printed by index from 0, whether they come from the file or are
    // built in.
    for (int row = 0; row < 10; ++row) {
        std::vector<std::string> cells{"  " + std::to_string(row)};
        for (double v : rows.rows[row])
            cells.push_back(FormatNumber(v));
        table.Add(cells);
    }
    out << table.Render();
    for (const std::string& n : notes)
        out << "Note: " << n << "\n";
    return FoundStatus(found.result);
}

int ListAliases(const Context& ctx, const std::string& idOrName) {
    const Lookup found = Resolve(idOrName);
    if (found.result == QEL_NOT_FOUND)
        return AnswerResolveMiss(ctx, {{"query", ToUtf8(idOrName)}}, idOrName);
    const ReceiverEntry& e = found.entry;
    const std::optional<ReceiverEntry> earlier = EarlierWithSameId(e);
    // Asked by id, so when earlier is set these are the earlier receiver's aliases. The rest of
    // the function labels them as such.
    const std::vector<AliasEntry> aliases = Aliases(e.id);
    if (ctx.json) {
        json a = json::array();
        for (const AliasEntry& alias : aliases)
            a.push_back(AliasJson(alias));
        json doc = {{"query", ToUtf8(idOrName)},
                    {"found", true},
                    {"receiverId", e.id},
                    {"receiver", ToUtf8(Name(e))},
                    {"aliases", std::move(a)}};
        // The key is present only for a shared id; its absence tells a reader that the aliases
        // belong to the receiver named in "receiver".
        if (earlier) doc["aliasesOf"] = ToUtf8(Name(*earlier));
        PrintJson(ctx, doc);
        return FoundStatus(found.result);
    }
    // Goes to err so that out holds nothing but the table, ready for another program. JSON carries
    // the same fact in "aliasesOf".
    if (earlier)
        ctx.err << "qelvan: " << Quoted(Name(e)) << " shares its id " << e.id << " with "
                << Quoted(Name(*earlier)) << ", listed earlier; these are that receiver's aliases\n";
    if (aliases.empty()) {
        // Names the receiver whose list was really read. The status still says found, since the
        // receiver exists and merely has no aliases.
        ctx.out << Name(earlier ? *earlier : e) << " has no aliases\n";
        return FoundStatus(found.result);
    }
    Table table({"KEY", "ALIAS"});
    for (const AliasEntry& alias : aliases)
        table.Add({"Alias" + std::to_string(alias.index), FieldText(alias.text)});
    ctx.out << table.Render();
    return FoundStatus(found.result);
}

int ListManufacturers(const Context& ctx) {
    const std::vector<ManufacturerEntry> makers = Manufacturers();
    // Empty when no home manufacturer is known: "homeId" is then null, and the tests below mark no
    // manufacturer as home.
    const std::optional<short> home = HomeManufacturerId();
    const int status = makers.empty() ? kExitNotFound : kExitFound;
    if (ctx.json) {
        json list = json::array();
        for (const ManufacturerEntry& m : makers)
            list.push_back({{"id", m.id},
                            {"name", ToUtf8(FieldText(m.name))},
                            {"home", home && *home == m.id}});
        PrintJson(ctx, {{"homeId", home ? json(*home) : json(nullptr)},
                        {"manufacturers", std::move(list)}});
        return status;
    }
    if (makers.empty()) return status;
    Table table({"ID", "NAME", "HOME"});
    for (const ManufacturerEntry& m : makers)
        table.Add({std::to_string(m.id), FieldText(m.name), home && *home == m.id ? "yes" : ""});
    ctx.out << table.Render();
    return status;
}

int ShowBlueBook(const Context& ctx, const std::string& idOrName) {
    const Lookup found = Resolve(idOrName);
    if (found.result == QEL_NOT_FOUND)
        return AnswerResolveMiss(ctx, {{"query", ToUtf8(idOrName)}}, idOrName);
    // The descriptors the library gives for the id: an earlier receiver's
    // when it has the same id.
    const ReceiverEntry e = EarlierWithSameId(found.entry).value_or(found.entry);
    BlueBookEntry bb;
    // Both the exit status and "enabled" follow this call and not the result of Resolve, so they
    // speak of the receiver whose descriptors are shown.
    const int r = qel_GetBlueBookEntryById(e.id, &bb);
    if (ctx.json) {
        PrintJson(ctx, {{"query", ToUtf8(idOrName)},
                        {"found", true},
                        {"receiverId", bb.receiverId},
                        {"receiver", ToUtf8(Name(e))},
                        {"enabled", r == QEL_FOUND},
                        {"blueBook", BlueBookJson(bb)}});
        return FoundStatus(r);
    }
    Table table({"NGS CODE", "MANUFACTURER", "TYPE", "MODEL"});
    table.Add({FieldText(bb.ngsCode), FieldText(bb.manufacturer), FieldText(bb.type),
               FieldText(bb.model)});
    ctx.out << table.Render();
    return FoundStatus(r);
}

bool EditedCatalogue(const Context& ctx, const std::string& dir, std::string* file) {
    std::error_code ec;
    if (dir.empty()) {
        *file = LoadedFile(FindLoadLocations());
        // The library may have read no file, or the file may have gone since; an edit needs the
        // file itself, so a catalogue still in memory is not enough here, unlike in OpenCatalogue.
        if (!file->empty() && PathExists(*file)) return true;
        Fail(ctx, "the library found no catalogue to edit; pass --dir FOLDER with the folder that holds receiver.ini");
        return false;
    }
    // A folder gets the catalogue's file name added, while anything else is taken as the file
    // itself. Its name is not compared with receiver.ini as OpenCatalogue does, because the
    // library does not have to read it by that name.
    const fs::path given(dir);
    *file = fs::is_directory(given, ec) ? (given / CatalogueFileName()).string() : given.string();
    if (!fs::exists(*file, ec)) {
        Fail(ctx, "there is no " + *file + "; pass --dir the folder that holds receiver.ini");
        return false;
    }
    return true;
}

int CheckCatalogue(const Context& ctx, const std::string& path, const std::string& dir) {
    std::error_code ec;
    std::string file;
    // A PATH wins over --dir when both are given.
    if (!path.empty() || !dir.empty()) {
        const fs::path given(path.empty() ? dir : path);
        // A --dir that does not exist leaves file empty, and the message below then shows what was
        // typed. A PATH keeps its own text even when nothing is there.
        if (fs::is_directory(given, ec))
            file = (given / CatalogueFileName()).string();
        else if (fs::exists(given, ec) || !path.empty())
            file = given.string();
        // Also catches a folder that exists but holds no receiver.ini, since file already names
        // the one expected inside it.
        if (!fs::exists(file, ec))
            return Fail(ctx, "there is no " + (file.empty() ? given.string() : file) +
                                 "; give check a receiver.ini or the folder that holds one");
    } else {
        const LoadLocations where = FindLoadLocations();
        file = LoadedFile(where);
        if (!PathExists(file))
            return Fail(
                ctx,
                "the library found no catalogue to check (it looked for " +
                    (where.configFile.empty() ? where.configSource : where.configFile) + ", then " +
                    BesideText(where) +
                    "); give check a file, 'qelvan check FILE', or a folder with --dir FOLDER");
    }
    std::vector<Finding> findings;
    // Something of the right name may itself be a folder; it passes the existence tests above and
    // is turned away here, along with a file that CheckFile cannot read.
    if (fs::is_directory(file, ec) || !CheckFile(file, file, &findings))
        return Fail(ctx, "cannot read " + file + "; give check a readable receiver.ini");
    if (ctx.json)
        PrintJson(ctx, FindingsJson(findings, file));
    else
        ctx.out << FindingsText(findings, file);
    return findings.empty() ? kExitFound : kExitNotFound;
}

}  // namespace qelvan
