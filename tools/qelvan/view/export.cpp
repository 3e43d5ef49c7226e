// qelvan export: the whole catalogue as a host sees it through the
// library's exports, as JSON, CSV or a receiver.ini that loads into the
// same catalogue.
#include "view/export.h"

#include "check/record.h"
#include "files/line_edits.h"
#include "text.h"
#include "view/catalogue.h"
#include "view/locate.h"

#include "catalogue/limits.h"
#include "catalogue/loader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

namespace qelvan {

namespace {

// What a host reaches of one receiver. A receiver that shares its id with an
// earlier one has its Blue Book descriptors and extended rows hidden behind
// that receiver's: they are absent here. Its aliases no walk gives, but the
// lookup by name or alias reaches them; AddHiddenAliases fills them in.
struct HostView {
    ReceiverEntry entry{};
    std::optional<ReceiverEntry> earlier;  // the receiver that answers for the id
    std::vector<AliasEntry> aliases;
    BlueBookEntry blueBook{};
    ExtendedObsParms rows{};
    bool builtInRows = true;  // no row came from the file
};

std::vector<HostView> ReadReceivers() {
    std::vector<HostView> all;
    for (const ReceiverEntry& e : Receivers(true, false)) {
        HostView v;
        v.entry = e;
        v.earlier = EarlierWithSameId(e);
        if (!v.earlier) {
            v.aliases = Aliases(e.id);
            qel_GetBlueBookEntryById(e.id, &v.blueBook);
            v.builtInRows = qel_GetExtendedObsParms(e.id, &v.rows) == QEL_NO_ROWS;
        }
        all.push_back(v);
    }
    return all;
}

// ---- JSON ----

void WriteJson(std::ostream& out, const std::vector<HostView>& receivers,
               const std::vector<ManufacturerEntry>& makers, std::optional<short> home) {
    json list = json::array();
    for (const HostView& v : receivers) {
        json r = ReceiverJson(v.entry);
        json a = json::array();
        for (const AliasEntry& alias : v.aliases)
            a.push_back(AliasJson(alias));
        r["aliases"] = std::move(a);
        if (v.earlier) {
            r["idSharedWith"] = ToUtf8(Name(*v.earlier));
            r["blueBook"] = r["extended"] = nullptr;
        } else {
            json rows = json::array();
            for (const auto& row : v.rows.rows)
                rows.push_back(NumbersJson(row, 4));
            r["blueBook"] = BlueBookJson(v.blueBook);
            r["extended"] = {{"builtIn", v.builtInRows}, {"rows", std::move(rows)}};
        }
        list.push_back(std::move(r));
    }
    json m = json::array();
    for (const ManufacturerEntry& maker : makers)
        m.push_back({{"id", maker.id},
                     {"name", ToUtf8(FieldText(maker.name))},
                     {"home", home && *home == maker.id}});
    const json doc = {{"receivers", std::move(list)},
                      {"homeId", home ? json(*home) : json(nullptr)},
                      {"manufacturers", std::move(m)}};
    out << doc.dump(2) << "\n";
}

// ---- CSV ----

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string Joined(const double* values, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ";" : "") + FormatNumber(values[i]);
    return out;
}

void WriteCsv(std::ostream& out, const std::vector<HostView>& receivers) {
    out << "id,old_id,name,manufacturer,manufacturer_id,manufacturer_matched,enabled,l2,"
           "alias_count,aliases,parms,bb_ngs_code,bb_manufacturer,bb_type,bb_model,"
           "extended_built_in";
    for (int r = 0; r < 10; ++r)
        out << ",parms" << r;
    out << "\n";
    for (const HostView& v : receivers) {
        const ReceiverEntry& e = v.entry;
        std::vector<std::string> cells{std::to_string(e.id),
                                       std::to_string(e.oldId),
                                       Name(e),
                                       FieldText(e.manufacturer),
                                       std::to_string(e.manufacturerId),
                                       ManufacturerMatched(e) ? "yes" : "no",
                                       Enabled(e) ? "yes" : "no",
                                       HasL2(e) ? "yes" : "no",
                                       std::to_string(e.aliasCount)};
        std::string aliases;
        for (const AliasEntry& a : v.aliases)
            aliases += (aliases.empty() ? "" : "|") + FieldText(a.text);
        cells.push_back(aliases);
        cells.push_back(Joined(e.parms, 10));
        if (v.earlier) {
            cells.resize(cells.size() + 15);  // unreadable: the earlier receiver answers
        } else {
            cells.push_back(FieldText(v.blueBook.ngsCode));
            cells.push_back(FieldText(v.blueBook.manufacturer));
            cells.push_back(FieldText(v.blueBook.type));
            cells.push_back(FieldText(v.blueBook.model));
            cells.push_back(v.builtInRows ? "yes" : "no");
            for (const auto& row : v.rows.rows)
                cells.push_back(Joined(row, 4));
        }
        for (std::size_t i = 0; i < cells.size(); ++i)
            out << (i ? "," : "") << CsvField(ToUtf8(cells[i]));
        out << "\n";
    }
}

// ---- receiver.ini ----

// A value as the profile reader gives it back: blanks at either end would be
// trimmed, and a value in matching quotes would lose them, so such values are
// quoted. width: the buffer the library reads the key into, when that is
// short enough for the closing quote to be cut (the last character would
// then go with it, so the quotes enclose one character more).
std::string IniValue(const std::string& value, std::size_t width = 0) {
    if (value.empty()) return value;
    const bool quoted = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                        value.back() == value[0];
    if (!IsReaderBlank(value.front()) && !IsReaderBlank(value.back()) && !quoted) return value;
    const bool pad = width != 0 && value.size() + 1 >= width;
    return "\"" + value + (pad ? "." : "") + "\"";
}

// A list of numbers as the loader reads it back into slots that start with
// the built-in values: those after the last other value are left out, and
// each is in its shortest form, so the line is never longer than the one the
// library read (the first value stays, so that the key says something).
std::string IniNumbers(const double* values, const double* builtIn, int n) {
    while (n > 1 && std::memcmp(&values[n - 1], &builtIn[n - 1], sizeof(double)) == 0)
        --n;
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ";" : "") + ShortestNumber(values[i]);
    return out;
}

// The sections of the file, each written once: the reader searches only the
// first section of a name, which it matches trimmed and without regard to
// ASCII case. So "[Manufacturers]" takes the keys of a receiver named so.
class IniFile {
public:
    void Set(const std::string& section, const std::string& key, const std::string& value) {
        // The loader reads a value into kValueSize bytes: a longer one would
        // load cut.
        if (value.size() >= static_cast<std::size_t>(qel::kValueSize) && tooLong_.empty())
            tooLong_ = "the value of " + key + " in section " + Quoted(section) + " would take " +
                       std::to_string(value.size()) + " characters, and the library reads " +
                       std::to_string(qel::kValueSize - 1);
        const std::string id = MatchKey(section);
        auto at = index_.find(id);
        if (at == index_.end()) {
            at = index_.emplace(id, sections_.size()).first;
            sections_.push_back({section, {}});
        }
        sections_[at->second].keys.push_back(key + "=" + value);
    }
    // Why the file would not load as written; empty when it would.
    const std::string& TooLong() const { return tooLong_; }
    void Write(std::ostream& out) const {
        for (const Section& s : sections_) {
            out << "\n[" << s.name << "]\n";
            for (const std::string& line : s.keys)
                out << line << "\n";
        }
    }

    // The name as the reader matches it: blanks around it cut, case folded.
    static std::string MatchKey(const std::string& name) {
        std::size_t b = 0, e = name.size();
        while (b < e && IsReaderBlank(name[b])) ++b;
        while (e > b && IsReaderBlank(name[e - 1])) --e;
        return Folded(std::string_view(name).substr(b, e - b));
    }

private:
    struct Section {
        std::string name;
        std::vector<std::string> keys;
    };
    std::vector<Section> sections_;
    std::map<std::string, std::size_t> index_;
    std::string tooLong_;
};

// A home manufacturer id that gives the same answers: the library's when a
// home receiver shows it, else one that no receiver is linked to.
short HomeIdToWrite(const std::vector<HostView>& receivers, std::optional<short> home) {
    if (home) return *home;
    std::set<short> linked;
    for (const HostView& v : receivers)
        linked.insert(v.entry.manufacturerId);
    short id = 1;  // the library's default
    while (linked.count(id)) ++id;
    return id;
}

int WriteIni(const Context& ctx, const std::vector<HostView>& receivers,
             const std::vector<ManufacturerEntry>& makers, std::optional<short> home) {
    IniFile ini;
    std::ostringstream warnings;
    for (std::size_t i = 0; i < receivers.size(); ++i)
        ini.Set("Receivers", std::to_string(i), IniValue(Name(receivers[i].entry)));
    ini.Set("Manufacturers", "Corvane", std::to_string(HomeIdToWrite(receivers, home)));
    for (const ManufacturerEntry& m : makers)
        ini.Set("Manufacturers", std::to_string(m.id), IniValue(FieldText(m.name)));

    std::set<std::string> written;
    for (const HostView& v : receivers) {
        const ReceiverEntry& e = v.entry;
        const std::string section = Name(e);
        // A receiver whose name matches an earlier one's reads the same
        // section, and so is that receiver again under another spelling.
        if (!written.insert(IniFile::MatchKey(section)).second) continue;
        ini.Set(section, "RxId", std::to_string(e.id));
        ini.Set(section, "OldRxId", std::to_string(e.oldId));
        ini.Set(section, "Manufacturer", IniValue(FieldText(e.manufacturer), sizeof e.manufacturer));
        ini.Set(section, "Enabled", Enabled(e) ? "Yes" : "No");
        ini.Set(section, "L2", HasL2(e) ? "Yes" : "No");
        ini.Set(section, "Parms", IniNumbers(e.parms, qel::DefaultParms, 10));
        ini.Set(section, "AliasN", std::to_string(e.aliasCount));
        for (const AliasEntry& a : v.aliases)
            ini.Set(section, "Alias" + std::to_string(a.index), IniValue(FieldText(a.text)));
        if (v.earlier) {
            warnings << "qelvan: warning: " << Quoted(section) << " shares its id " << e.id
                     << " with " << Quoted(Name(*v.earlier))
                     << ", listed earlier, so the library gives that receiver's Blue Book "
                        "descriptors and extended rows for the id and never its own; they are "
                        "not exported (its aliases, which the lookup by name or alias reaches, "
                        "are)\n";
            continue;
        }
        ini.Set(section, "BBNGSCode", IniValue(FieldText(v.blueBook.ngsCode)));
        ini.Set(section, "BBManufacturer", IniValue(FieldText(v.blueBook.manufacturer)));
        ini.Set(section, "BBType", IniValue(FieldText(v.blueBook.type)));
        ini.Set(section, "BBModel", IniValue(FieldText(v.blueBook.model)));
        if (!v.builtInRows)
            for (int r = 0; r < 10; ++r)
                ini.Set(section, "Parms" + std::to_string(r),
                        IniNumbers(v.rows.rows[r], qel::DefaultRows[r], 4));
    }
    if (!ini.TooLong().empty())
        return Fail(ctx, "cannot export the catalogue as a receiver.ini: " + ini.TooLong() +
                             ", so the file would load otherwise; nothing was written");
    ctx.err << warnings.str();
    ctx.out << "; receiver.ini written by qelvan export: the catalogue as the library read it\n";
    ini.Write(ctx.out);
    return kExitFound;
}

// The file the library read: receiver.ini in the --dir folder (or the file
// --dir names), else the one it read when it was loaded.
std::string ReadFile(const std::string& dir) {
    if (dir.empty()) return LoadedFile(FindLoadLocations());
    const std::filesystem::path given(dir);
    std::error_code ec;
    return (std::filesystem::is_directory(given, ec) ? given / CatalogueFileName() : given)
        .string();
}

// Gives the receivers that share an id with an earlier one their aliases,
// which no walk of the library gives but the lookup by name or alias
// reaches. They come from the library's loader run over the file the library
// read, which must build the very receivers and aliases the library gives;
// an error message when it does not (the file changed since).
std::string AddHiddenAliases(const std::string& path, std::vector<HostView>& receivers) {
    const auto hidden = [](const HostView& v) { return v.earlier && v.entry.aliasCount > 0; };
    if (std::none_of(receivers.begin(), receivers.end(), hidden)) return "";
    const std::string changed =
        "cannot export the aliases of the receivers that share an id with an earlier one: " +
        path + " does not read now as the catalogue the library holds (was it changed?); "
               "nothing was written";
    qel::ProfileFile file;
    if (!file.Load(path.c_str(), qel::ProfileFile::Keep::ReadsOnly)) return changed;
    const std::vector<ReceiverView> loaded = ViewReceivers(file);
    if (loaded.size() != receivers.size()) return changed;
    const auto same = [](const auto& a, const auto& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        HostView& v = receivers[i];
        if (!same(loaded[i].entry, v.entry)) return changed;
        if (v.earlier) {
            v.aliases = loaded[i].aliases;
        } else if (!std::equal(v.aliases.begin(), v.aliases.end(), loaded[i].aliases.begin(),
                               loaded[i].aliases.end(), same)) {
            return changed;
        }
    }
    return "";
}

}  // namespace

int ExportCatalogue(const Context& ctx, const std::string& format, const std::string& dir) {
    std::vector<HostView> receivers = ReadReceivers();
    if (const std::string error = AddHiddenAliases(ReadFile(dir), receivers); !error.empty())
        return Fail(ctx, error);
    const std::vector<ManufacturerEntry> makers = Manufacturers();
    const std::optional<short> home = HomeManufacturerId();
    if (format == "csv")
        WriteCsv(ctx.out, receivers);
    else if (format == "ini") {
        if (int status = WriteIni(ctx, receivers, makers, home); status != kExitFound)
            return status;
    } else
        WriteJson(ctx.out, receivers, makers, home);
    return receivers.empty() && makers.empty() ? kExitNotFound : kExitFound;
}

}  // namespace qelvan
