// qelvan export: the whole catalogue as a host sees it through the
// library's exports, as JSON, CSV or a receiver.ini that loads into the
// same catalogue.
#include "catalogue.h"
#include "commands.h"
#include "text.h"

#include <cmath>
#include <map>
#include <ostream>
#include <set>

namespace qelvan {

namespace {

// What the library gives for one receiver. A receiver that shares its id
// with an earlier one has its aliases, Blue Book descriptors and extended
// rows hidden behind that receiver's: they are absent here.
struct ReceiverView {
    ReceiverEntry entry{};
    std::optional<ReceiverEntry> earlier;  // the receiver that answers for the id
    std::vector<AliasEntry> aliases;
    BlueBookEntry blueBook{};
    ExtendedObsParms rows{};
    bool builtInRows = true;  // no row came from the file
};

std::vector<ReceiverView> ReadReceivers() {
    std::vector<ReceiverView> all;
    for (const ReceiverEntry& e : Receivers(true, false)) {
        ReceiverView v;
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

void WriteJson(std::ostream& out, const std::vector<ReceiverView>& receivers,
               const std::vector<ManufacturerEntry>& makers, std::optional<short> home) {
    json list = json::array();
    for (const ReceiverView& v : receivers) {
        json r = ReceiverJson(v.entry);
        if (v.earlier) {
            r["idSharedWith"] = ToUtf8(Name(*v.earlier));
            r["aliases"] = r["blueBook"] = r["extended"] = nullptr;
        } else {
            json a = json::array();
            for (const AliasEntry& alias : v.aliases)
                a.push_back(AliasJson(alias));
            json rows = json::array();
            for (const auto& row : v.rows.rows)
                rows.push_back(NumbersJson(row, 4));
            r["aliases"] = std::move(a);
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

void WriteCsv(std::ostream& out, const std::vector<ReceiverView>& receivers) {
    out << "id,old_id,name,manufacturer,manufacturer_id,manufacturer_matched,enabled,l2,"
           "alias_count,aliases,parms,bb_ngs_code,bb_manufacturer,bb_type,bb_model,"
           "extended_built_in";
    for (int r = 0; r < 10; ++r)
        out << ",parms" << r;
    out << "\n";
    for (const ReceiverView& v : receivers) {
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

bool IsBlank(char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == ' '; }

// A value as the profile reader gives it back: blanks at either end would be
// trimmed, and a value in matching quotes would lose them, so such values are
// quoted. width: the buffer the library reads the key into, when that is
// short enough for the closing quote to be cut (the last character would
// then go with it, so the quotes enclose one character more).
std::string IniValue(const std::string& value, std::size_t width = 0) {
    if (value.empty()) return value;
    const bool quoted = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                        value.back() == value[0];
    if (!IsBlank(value.front()) && !IsBlank(value.back()) && !quoted) return value;
    const bool pad = width != 0 && value.size() + 1 >= width;
    return "\"" + value + (pad ? "." : "") + "\"";
}

std::string IniNumber(double v) {
    if (std::isinf(v)) return v > 0 ? "1e999" : "-1e999";  // read back as infinities
    return FormatNumber(v);
}

std::string IniNumbers(const double* values, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ";" : "") + IniNumber(values[i]);
    return out;
}

// The sections of the file, each written once: the reader searches only the
// first section of a name, which it matches trimmed and without regard to
// ASCII case. So "[Manufacturers]" takes the keys of a receiver named so.
class IniFile {
public:
    void Set(const std::string& section, const std::string& key, const std::string& value) {
        const std::string id = Folded(section);
        auto at = index_.find(id);
        if (at == index_.end()) {
            at = index_.emplace(id, sections_.size()).first;
            sections_.push_back({section, {}});
        }
        sections_[at->second].keys.push_back(key + "=" + value);
    }
    void Write(std::ostream& out) const {
        for (const Section& s : sections_) {
            out << "\n[" << s.name << "]\n";
            for (const std::string& line : s.keys)
                out << line << "\n";
        }
    }

    // The name as the reader matches it.
    static std::string Folded(const std::string& name) {
        std::size_t b = 0, e = name.size();
        while (b < e && IsBlank(name[b])) ++b;
        while (e > b && IsBlank(name[e - 1])) --e;
        std::string id = name.substr(b, e - b);
        for (char& c : id)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return id;
    }

private:
    struct Section {
        std::string name;
        std::vector<std::string> keys;
    };
    std::vector<Section> sections_;
    std::map<std::string, std::size_t> index_;
};

// A home manufacturer id that gives the same answers: the library's when a
// home receiver shows it, else one that no receiver is linked to.
short HomeIdToWrite(const std::vector<ReceiverView>& receivers, std::optional<short> home) {
    if (home) return *home;
    std::set<short> linked;
    for (const ReceiverView& v : receivers)
        linked.insert(v.entry.manufacturerId);
    short id = 1;  // the library's default
    while (linked.count(id)) ++id;
    return id;
}

void WriteIni(const Context& ctx, const std::vector<ReceiverView>& receivers,
              const std::vector<ManufacturerEntry>& makers, std::optional<short> home) {
    IniFile ini;
    for (std::size_t i = 0; i < receivers.size(); ++i)
        ini.Set("Receivers", std::to_string(i), IniValue(Name(receivers[i].entry)));
    ini.Set("Manufacturers", "Corvane", std::to_string(HomeIdToWrite(receivers, home)));
    for (const ManufacturerEntry& m : makers)
        ini.Set("Manufacturers", std::to_string(m.id), IniValue(FieldText(m.name)));

    std::set<std::string> written;
    for (const ReceiverView& v : receivers) {
        const ReceiverEntry& e = v.entry;
        const std::string section = Name(e);
        // A receiver whose name matches an earlier one's reads the same
        // section, and so is that receiver again under another spelling.
        if (!written.insert(IniFile::Folded(section)).second) continue;
        ini.Set(section, "RxId", std::to_string(e.id));
        ini.Set(section, "OldRxId", std::to_string(e.oldId));
        ini.Set(section, "Manufacturer", IniValue(FieldText(e.manufacturer), sizeof e.manufacturer));
        ini.Set(section, "Enabled", Enabled(e) ? "Yes" : "No");
        ini.Set(section, "L2", HasL2(e) ? "Yes" : "No");
        ini.Set(section, "Parms", IniNumbers(e.parms, 10));
        ini.Set(section, "AliasN", std::to_string(e.aliasCount));
        if (v.earlier) {
            ctx.err << "qelvan: warning: " << Quoted(section) << " shares its id " << e.id
                    << " with " << Quoted(Name(*v.earlier))
                    << ", listed earlier, so the library does not give its aliases, Blue Book "
                       "descriptors and extended rows; they are not exported\n";
            continue;
        }
        for (const AliasEntry& a : v.aliases)
            ini.Set(section, "Alias" + std::to_string(a.index), IniValue(FieldText(a.text)));
        ini.Set(section, "BBNGSCode", IniValue(FieldText(v.blueBook.ngsCode)));
        ini.Set(section, "BBManufacturer", IniValue(FieldText(v.blueBook.manufacturer)));
        ini.Set(section, "BBType", IniValue(FieldText(v.blueBook.type)));
        ini.Set(section, "BBModel", IniValue(FieldText(v.blueBook.model)));
        if (!v.builtInRows)
            for (int r = 0; r < 10; ++r)
                ini.Set(section, "Parms" + std::to_string(r), IniNumbers(v.rows.rows[r], 4));
    }
    ctx.out << "; receiver.ini written by qelvan export: the catalogue as the library read it\n";
    ini.Write(ctx.out);
}

}  // namespace

int ExportCatalogue(const Context& ctx, const std::string& format) {
    const std::vector<ReceiverView> receivers = ReadReceivers();
    const std::vector<ManufacturerEntry> makers = Manufacturers();
    const std::optional<short> home = HomeManufacturerId();
    if (format == "csv")
        WriteCsv(ctx.out, receivers);
    else if (format == "ini")
        WriteIni(ctx, receivers, makers, home);
    else
        WriteJson(ctx.out, receivers, makers, home);
    return receivers.empty() && makers.empty() ? kExitNotFound : kExitFound;
}

}  // namespace qelvan
