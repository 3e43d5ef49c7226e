// The commands answer only through the library's exported functions; the
// check command alone reads the file itself.
#include "commands.h"

#include "catalogue/limits.h"
#include "check.h"
#include "locate.h"
#include "qelvan32.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace qelvan {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

const char kFileName[] = "receiver.ini";
// OpenCatalogue's message spells this limit out as 127 characters, so the two must change
// together.
constexpr std::size_t kMaxConfigPath = qel::kPathSize - 1;  // the library's path, unterminated

// Folds a number into the 16-bit id the library takes: 65535 becomes -1 and 40000 becomes -25536,
// while -32768 to 32767 stay as they are. Messages and JSON print the folded value, so the user
// sees the id that was really looked up.
short Low16(int value) { return static_cast<short>(static_cast<unsigned short>(value & 0xFFFF)); }

void PrintJson(const Context& ctx, const json& document) { ctx.out << document.dump(2) << "\n"; }

const char* YesNo(bool b) { return b ? "yes" : "no"; }
bool Enabled(const ReceiverEntry& e) { return (e.flags & QEL_FLAG_ENABLED) != 0; }
bool HasL2(const ReceiverEntry& e) { return (e.flags & QEL_FLAG_L2) != 0; }
std::string Name(const ReceiverEntry& e) { return FieldText(e.name); }

// ---- Walks over the catalogue ----

std::vector<ReceiverEntry> Receivers(bool includeDisabled, bool homeOnly) {
    std::vector<ReceiverEntry> all;
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    const int include = includeDisabled ? 1 : 0;
    // Both walks start from a null cursor and carry their position in it between calls. The first
    // result other than QEL_FOUND ends the walk, so an empty catalogue gives an empty vector.
    while ((homeOnly ? qel_GetNextCVRReceiverEntry(&cursor, &e, include)
                     : qel_GetNextReceiverEntry(&cursor, &e, include)) == QEL_FOUND)
        all.push_back(e);
    return all;
}

std::vector<ManufacturerEntry> Manufacturers() {
    std::vector<ManufacturerEntry> all;
    QelCursor cursor = nullptr;
    ManufacturerEntry m;
    while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND)
        all.push_back(m);
    return all;
}

// An empty list does not tell an unknown id from a receiver without aliases, so ListAliases looks
// the receiver up before it calls this.
std::vector<AliasEntry> Aliases(short id) {
    std::vector<AliasEntry> all;
    QelCursor cursor = nullptr;
    AliasEntry a;
    while (qel_GetNextAliasEntry(id, &cursor, &a) == QEL_FOUND)
        all.push_back(a);
    return all;
}

// The home manufacturer's id as the library uses it. The interface does not
// expose it; the home walk shows it through any receiver it returns.
std::optional<short> HomeManufacturerId() {
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    // The last argument includes disabled receivers, so a home manufacturer with nothing enabled
    // is still recognised. When the walk returns no receiver the home id stays unknown, and
    // callers must test for that before comparing.
    if (qel_GetNextCVRReceiverEntry(&cursor, &e, 1) != QEL_FOUND) return std::nullopt;
    return e.manufacturerId;
}

// ---- Records as JSON and as text ----

// JSON has no infinity, and the library stores one for a number too large
// for a double; such values are written as the strings "inf" and "-inf"
// (the text output's spelling) so that they do not turn into null.
json NumbersJson(const double* values, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) {
        // NaN has to be tested before the sign: NaN > 0 is false, so it would otherwise be written
        // as "-inf".
        if (std::isfinite(values[i]))
            a.push_back(values[i]);
        else
            a.push_back(std::isnan(values[i]) ? "nan" : values[i] > 0 ? "inf" : "-inf");
    }
    return a;
}

// Text fields go through ToUtf8 because dump() throws on a string that is not valid UTF-8. The
// text output prints the same fields without that conversion.
json ReceiverJson(const ReceiverEntry& e) {
    return {{"id", e.id},
            {"oldId", e.oldId},
            {"name", ToUtf8(Name(e))},
            {"manufacturer", ToUtf8(FieldText(e.manufacturer))},
            {"manufacturerId", e.manufacturerId},
            {"enabled", Enabled(e)},
            {"l2", HasL2(e)},
            {"aliasCount", e.aliasCount},
            {"parms", NumbersJson(e.parms, 10)}};
}

json AliasJson(const AliasEntry& a) {
    return {{"index", a.index}, {"text", ToUtf8(FieldText(a.text))}};
}

json BlueBookJson(const BlueBookEntry& b) {
    return {{"ngsCode", ToUtf8(FieldText(b.ngsCode))},
            {"manufacturer", ToUtf8(FieldText(b.manufacturer))},
            {"type", ToUtf8(FieldText(b.type))},
            {"model", ToUtf8(FieldText(b.model))}};
}

Table ReceiverTable() { return Table({"ID", "OLD ID", "NAME", "MANUFACTURER", "ENABLED", "L2"}); }

// The six cells must stay in the order of the headings in ReceiverTable.
void AddRow(Table& table, const ReceiverEntry& e) {
    table.Add({std::to_string(e.id), std::to_string(e.oldId), Name(e), FieldText(e.manufacturer),
               YesNo(Enabled(e)), YesNo(HasL2(e))});
}

std::string Numbers(const double* values, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "  " : "") + FormatNumber(values[i]);
    return out;
}

// Answers a lookup of one receiver: the record, or "not found".
int AnswerLookup(const Context& ctx, json query, int result, const ReceiverEntry& e,
                 const std::string& notFound) {
    // Any result but QEL_NOT_FOUND counts as found, so a disabled receiver is shown with status 0
    // and its state appears in the enabled field. The entry is read only when found, so callers
    // may pass one they have not filled. In JSON mode a miss is still a document on out, with a
    // null receiver; in text mode it is a line on err.
    const bool found = result != QEL_NOT_FOUND;
    if (ctx.json) {
        query["found"] = found;
        query["receiver"] = found ? ReceiverJson(e) : json(nullptr);
        PrintJson(ctx, query);
    } else if (found) {
        Table table = ReceiverTable();
        AddRow(table, e);
        ctx.out << table.Render();
    } else {
        ctx.err << "qelvan: " << notFound << "\n";
    }
    return found ? kExitFound : kExitNotFound;
}

// Accepts an optional sign and decimal digits. The value may already be written when the range
// test fails, so callers must go by the return value.
bool ParseInteger(const std::string& text, int* value) {
    if (text.empty()) return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Rejects a lone sign, and caps the length at seven characters so that std::stoi cannot
    // overflow: the largest text let through is 9999999. Leading zeros count towards the cap.
    if (i == text.size() || text.size() > 7) return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    *value = std::stoi(text);
    // The range joins those of signed and unsigned 16-bit numbers, so an id can be given either
    // way: -1 and 65535 reach the same receiver through Low16.
    return *value >= -32768 && *value <= 65535;
}

// Disabled receivers are counted too, and manufacturers alone are enough, so a catalogue with
// nothing enabled is not reported as empty.
bool IsCatalogueEmpty() { return Receivers(true, false).empty() && Manufacturers().empty(); }

}  // namespace

int Fail(const Context& ctx, const std::string& message) {
    ctx.err << "qelvan: " << message << "\n";
    return kExitError;
}

// The configured file wins when it exists. The path returned otherwise need not exist, so both
// callers test it with PathExists before they rely on it.
std::string LoadedFile(const LoadLocations& where) {
    return PathExists(where.configFile) ? where.configFile : where.besideLibrary;
}

// Returns kExitFound when the catalogue can be queried, and otherwise the status from Fail with
// the reason already written. Without dir the library keeps its own choice of file, and the search
// places are worked out only to explain an empty catalogue.
int OpenCatalogue(const Context& ctx, const std::string& dir) {
    if (dir.empty()) {
        if (!IsCatalogueEmpty()) return kExitFound;
        const LoadLocations where = FindLoadLocations();
        // Two causes need different advice: a file that was there but gave no entries sends the
        // user to check, while no file at all lists the places searched.
        const std::string read = LoadedFile(where);
        if (PathExists(read))
            return Fail(ctx, "the catalogue the library read, " + read +
                                 ", holds no receivers and no manufacturers; run 'qelvan check " +
                                 read +
                                 "' to see why, or pass --dir FOLDER with another receiver.ini");
        // Without a configured path there is only the description of its source to name.
        std::string looked = where.configFile.empty()
                                 ? "in " + where.configSource
                                 : where.configFile + " (" + where.configSource + ")";
        return Fail(
            ctx, "the library found no catalogue: it looked for " + looked + ", then for " +
                     (where.besideLibrary.empty() ? "receiver.ini beside the library"
                                                  : where.besideLibrary) +
                     "; pass --dir FOLDER with the folder that holds receiver.ini, or put the file "
                     "in one of those places");
    }
    fs::path folder(dir);
    std::error_code ec;
    if (fs::is_regular_file(folder, ec)) {
        // A path to receiver.ini itself names its folder.
        std::string name = folder.filename().string();
        // The name is compared without regard to case. The cast to unsigned char is needed because
        // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != kFileName)
            return Fail(ctx, "--dir takes the folder that holds receiver.ini, not the file " + dir +
                                 "; the library reads only files named receiver.ini");
        // A bare "receiver.ini" has an empty parent path; "." stands in for it, or qel_Initialize
        // would be handed an empty string.
        folder = folder.parent_path();
        if (folder.empty()) folder = ".";
    } else if (!fs::is_directory(folder, ec)) {
        return Fail(
            ctx, "there is no folder " + dir + "; pass --dir the folder that holds receiver.ini");
    }
    const std::string file = (folder / kFileName).string();
    if (!fs::exists(folder / kFileName, ec))
        return Fail(ctx, "there is no receiver.ini in " + folder.string() +
                             "; pass --dir the folder that holds it");
    // The limit applies to the path as given, file name included. With 127 characters allowed, the
    // separator and the 12 of "receiver.ini" leave 114 for the folder. This must come before
    // qel_Initialize, so that the user gets the real reason and not a report of an empty
    // catalogue.
    if (file.size() > kMaxConfigPath)
        return Fail(
            ctx, "the path " + file +
                     " is longer than 127 characters, which the library cannot "
                     "read; move the catalogue to a shorter path or give --dir as a relative path");
    qel_Initialize(folder.string().c_str());
    // Whether the load worked is judged by what the library now returns, not by the call above.
    if (IsCatalogueEmpty())
        return Fail(ctx, file + " holds no receivers and no manufacturers; run 'qelvan check " +
                             file + "' to see why");
    return kExitFound;
}

// An empty list is still a success. The JSON form repeats both switches, so a reader can tell a
// filtered list from a full one.
int ListReceivers(const Context& ctx, bool includeDisabled, bool homeOnly) {
    const std::vector<ReceiverEntry> receivers = Receivers(includeDisabled, homeOnly);
    if (ctx.json) {
        json list = json::array();
        for (const ReceiverEntry& e : receivers)
            list.push_back(ReceiverJson(e));
        PrintJson(ctx, {{"includeDisabled", includeDisabled},
                        {"homeOnly", homeOnly},
                        {"receivers", std::move(list)}});
        return kExitFound;
    }
    Table table = ReceiverTable();
    for (const ReceiverEntry& e : receivers)
        AddRow(table, e);
    ctx.out << table.Render();
    return kExitFound;
}

int FindReceiver(const Context& ctx, const std::string& text, bool nameOnly) {
    ReceiverEntry e;
    int r = nameOnly ? qel_GetReceiverEntryByName(text.c_str(), &e)
                     : qel_GetReceiverEntryByNameOrAlias(text.c_str(), &e);
    return AnswerLookup(
        ctx, {{"query", ToUtf8(text)}, {"lookup", nameOnly ? "name" : "nameOrAlias"}}, r, e,
        "no receiver has the " + std::string(nameOnly ? "name " : "name or alias ") + Quoted(text) +
            "; 'qelvan list --all' shows every receiver");
}

int FindByOldId(const Context& ctx, int oldId, bool l2) {
    ReceiverEntry e;
    // The L2 switch is part of the key: the same old id can stand for one home receiver with L2
    // and another without, and the message for a miss without L2 points to the other.
    int r = qel_GetReceiverEntryByOldCVRId(Low16(oldId), l2 ? 1 : 0, &e);
    return AnswerLookup(ctx, {{"oldId", Low16(oldId)}, {"l2", l2}}, r, e,
                        "no home receiver " + std::string(l2 ? "with" : "without") +
                            " L2 has the old id " + std::to_string(Low16(oldId)) +
                            "; 'qelvan list --home --all' shows them" +
                            (l2 ? "" : ", and --l2 asks for the L2 one"));
}

int ShowReceiver(const Context& ctx, const std::string& idOrName) {
    ReceiverEntry e;
    int id = 0;
    // Starts as not found so that text that is not a number goes straight to the name lookup. "12"
    // is tried as an id first and as a name or alias only if no receiver has that id.
    int r = QEL_NOT_FOUND;
    // A number is an id first; a receiver may still be named "12".
    if (ParseInteger(idOrName, &id)) r = qel_GetReceiverEntryById(Low16(id), &e);
    if (r == QEL_NOT_FOUND) r = qel_GetReceiverEntryByNameOrAlias(idOrName.c_str(), &e);
    if (r == QEL_NOT_FOUND) {
        if (ctx.json)
            PrintJson(ctx, {{"query", ToUtf8(idOrName)}, {"found", false}, {"receiver", nullptr}});
        else
            ctx.err << "qelvan: no receiver has the id, name or alias " << Quoted(idOrName)
                    << "; 'qelvan list --all' shows every receiver\n";
        return kExitNotFound;
    }

    std::vector<std::string> notes;
    ReceiverEntry byId;
    // Detects a shared id. A receiver found by name is looked up again by its own id, and a
    // different record means that the id leads to another receiver. The calls below go by id and
    // would describe that one, so the note says whose data is shown. The whole record is compared
    // byte by byte, not just the names.
    if (qel_GetReceiverEntryById(e.id, &byId) != QEL_NOT_FOUND &&
        std::memcmp(&byId, &e, sizeof e) != 0)
        notes.push_back(
            "its id " + std::to_string(e.id) + " is also the id of " + Quoted(Name(byId)) +
            ", listed earlier: the aliases, Blue Book descriptors and extended rows that the "
            "library gives for this id, shown here, are that receiver's");
    const std::vector<AliasEntry> aliases = Aliases(e.id);
    BlueBookEntry bb;
    qel_GetBlueBookEntryById(e.id, &bb);
    ExtendedObsParms rows;
    // QEL_NO_ROWS is not a failure: the rows are still shown, with built-in values in all of them,
    // and the flag only changes how they are labelled.
    const bool builtIn = qel_GetExtendedObsParms(e.id, &rows) == QEL_NO_ROWS;
    ManufacturerEntry maker;
    const bool hasMaker = qel_GetManufacturerEntryById(e.manufacturerId, &maker) == QEL_FOUND;
    const std::optional<short> home = HomeManufacturerId();
    // False when the home id is unknown, so no receiver is then marked as home.
    const bool isHome = home && *home == e.manufacturerId;

    // Everything has been fetched by this point, so both output forms draw on the same data and a
    // new field has to be added to each.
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
        return kExitFound;
    }

    std::ostream& out = ctx.out;
    Table fields({"", ""});
    fields.Add({"  id", std::to_string(e.id)});
    fields.Add({"  old id", std::to_string(e.oldId)});
    // The parenthesis stays open until the home test below. The manufacturer's own entry is named
    // only if it differs from the name in the receiver record, giving for example "A (id 7)", "A
    // (id 7, B)" or "A (id 7, B, home)".
    std::string makerText = FieldText(e.manufacturer) + " (id " + std::to_string(e.manufacturerId);
    if (hasMaker && FieldText(maker.name) != FieldText(e.manufacturer))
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
    // Each row has its index and four values, matching the five headings. The count of ten is
    // fixed here, whereas the JSON branch walks the whole array.
    for (int row = 0; row < 10; ++row) {
        std::vector<std::string> cells{"  " + std::to_string(row)};
        for (double v : rows.rows[row])
            cells.push_back(FormatNumber(v));
        table.Add(cells);
    }
    out << table.Render();
    for (const std::string& n : notes)
        out << "Note: " << n << "\n";
    return kExitFound;
}

int ListAliases(const Context& ctx, int id) {
    ReceiverEntry e;
    // The lookup comes first so that an unknown id gives status 1, while a known receiver without
    // aliases gives status 0. In JSON both have an empty alias array and differ in "found".
    if (qel_GetReceiverEntryById(Low16(id), &e) == QEL_NOT_FOUND) {
        if (ctx.json)
            PrintJson(ctx,
                      {{"receiverId", Low16(id)}, {"found", false}, {"aliases", json::array()}});
        else
            ctx.err << "qelvan: no receiver has the id " << Low16(id)
                    << "; 'qelvan list --all' shows the ids\n";
        return kExitNotFound;
    }
    const std::vector<AliasEntry> aliases = Aliases(e.id);
    if (ctx.json) {
        json a = json::array();
        for (const AliasEntry& alias : aliases)
            a.push_back(AliasJson(alias));
        PrintJson(ctx, {{"receiverId", e.id},
                        {"found", true},
                        {"receiver", ToUtf8(Name(e))},
                        {"aliases", std::move(a)}});
        return kExitFound;
    }
    if (aliases.empty()) {
        ctx.out << Name(e) << " has no aliases\n";
        return kExitFound;
    }
    Table table({"KEY", "ALIAS"});
    // The key is built from the index stored in the entry, not from its position in the list.
    for (const AliasEntry& alias : aliases)
        table.Add({"Alias" + std::to_string(alias.index), FieldText(alias.text)});
    ctx.out << table.Render();
    return kExitFound;
}

int ListManufacturers(const Context& ctx) {
    const std::vector<ManufacturerEntry> makers = Manufacturers();
    // The home manufacturer is known only through its receivers. If it has none, homeId is null
    // and no row is marked, even if the manufacturer itself is listed.
    const std::optional<short> home = HomeManufacturerId();
    if (ctx.json) {
        json list = json::array();
        for (const ManufacturerEntry& m : makers)
            list.push_back({{"id", m.id},
                            {"name", ToUtf8(FieldText(m.name))},
                            {"home", home && *home == m.id}});
        PrintJson(ctx, {{"homeId", home ? json(*home) : json(nullptr)},
                        {"manufacturers", std::move(list)}});
        return kExitFound;
    }
    Table table({"ID", "NAME", "HOME"});
    for (const ManufacturerEntry& m : makers)
        table.Add({std::to_string(m.id), FieldText(m.name), home && *home == m.id ? "yes" : ""});
    ctx.out << table.Render();
    return kExitFound;
}

int ShowBlueBook(const Context& ctx, int id) {
    BlueBookEntry bb;
    // The result carries two answers: whether the id exists, and, by being QEL_FOUND exactly,
    // whether the receiver is enabled. Only JSON reports the second; a disabled receiver still has
    // its entry shown with status 0.
    const int r = qel_GetBlueBookEntryById(Low16(id), &bb);
    if (r == QEL_NOT_FOUND) {
        if (ctx.json)
            PrintJson(ctx, {{"receiverId", Low16(id)}, {"found", false}, {"blueBook", nullptr}});
        else
            ctx.err << "qelvan: no receiver has the id " << Low16(id)
                    << "; 'qelvan list --all' shows the ids\n";
        return kExitNotFound;
    }
    ReceiverEntry e;
    // Fetched for the receiver's name, which the JSON form gives; the lookup above has already
    // shown that the id exists.
    qel_GetReceiverEntryById(Low16(id), &e);
    if (ctx.json) {
        PrintJson(ctx, {{"receiverId", bb.receiverId},
                        {"found", true},
                        {"receiver", ToUtf8(Name(e))},
                        {"enabled", r == QEL_FOUND},
                        {"blueBook", BlueBookJson(bb)}});
        return kExitFound;
    }
    Table table({"NGS CODE", "MANUFACTURER", "TYPE", "MODEL"});
    table.Add({FieldText(bb.ngsCode), FieldText(bb.manufacturer), FieldText(bb.type),
               FieldText(bb.model)});
    ctx.out << table.Render();
    return kExitFound;
}

// A path wins over dir when both are given, and with neither the file is the one the library would
// read. OpenCatalogue is not called from here, so a file with no usable entries can still be
// examined.
int CheckCatalogue(const Context& ctx, const std::string& path, const std::string& dir) {
    std::error_code ec;
    std::string file;
    if (!path.empty() || !dir.empty()) {
        // A folder stands for the receiver.ini inside it, and an existing file is taken whatever
        // its name. A missing dir leaves file empty, so the existence test below fails and the
        // message falls back on the text the user gave.
        const fs::path given(path.empty() ? dir : path);
        if (fs::is_directory(given, ec))
            file = (given / kFileName).string();
        else if (fs::exists(given, ec) || !path.empty())
            file = given.string();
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
                    where.besideLibrary +
                    "); give check a file, 'qelvan check FILE', or a folder with --dir FOLDER");
    }
    std::vector<Finding> findings;
    // The folder test catches a receiver.ini that is itself a folder, which passes the existence
    // test above.
    if (fs::is_directory(file, ec) || !CheckFile(file, file, &findings))
        return Fail(ctx, "cannot read " + file + "; give check a readable receiver.ini");
    if (ctx.json)
        PrintJson(ctx, FindingsJson(findings, file));
    else
        ctx.out << FindingsText(findings, file);
    // A finding of any kind gives status 1, so 0 means that the file was read and nothing was
    // reported.
    return findings.empty() ? kExitFound : kExitNotFound;
}

}  // namespace qelvan
