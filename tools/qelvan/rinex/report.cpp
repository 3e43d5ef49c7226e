/*
 * Turns one file's FileReport, and what a whole run counted, into text lines and JSON values;
 * nothing is printed here, each function returns its piece to the caller. For a file, FileText and
 * FileJson choose between the plain report and the one for mending, then add the site-log part.
 * RunTally is fed in two steps, CountRead once a file is resolved and CountWritten once the
 * outcome of its mend is known, and its counts and types come back in a RunEnd for the closing
 * summary, table and JSON document. Text from headers goes into JSON through ToUtf8, because the
 * JSON library's dump throws by default on invalid UTF-8.
 */
#include "rinex/report.h"

#include "qelvan32.h"
#include "rinex/resolve.h"
#include "text.h"
#include "view/nearest.h"

#include <algorithm>

namespace qelvan {

using json = nlohmann::ordered_json;

namespace {

json EditJson(const HeaderEdit& e) {
    return {{"line", e.line}, {"old", ToUtf8(e.old)}, {"new", ToUtf8(e.now)}};
}

std::string EditText(const std::vector<HeaderEdit>& edits) {
    std::string text;
    // The separator depends on whether text is still empty, so the first edit gets none and no
    // edits give "".
    for (const HeaderEdit& e : edits)
        text += (text.empty() ? "" : ", ") + e.line + " " + Quoted(e.old) + " -> " + Quoted(e.now);
    return text;
}

// The flag decides, not the text: a marker that was read but is blank stays "", while null means
// the header was not read.
json NullOr(const std::string& text, bool present) { return present ? json(ToUtf8(text)) : json(nullptr); }

// The keys set at the start are there for each file, null where nothing was read; the later ones
// appear when their check ran. Keys keep the order of insertion, so moving a statement moves its
// key in the output.
json ReadJson(const FileReport& f) {
    const bool read = f.header.ok;
    json j = {{"path", PathToUtf8(f.path)},
              {"status", f.status},
              {"rinex_version", NullOr(f.header.version, read)},
              {"marker", NullOr(f.header.marker, read)},
              {"receiver", read && f.header.hasReceiver
                               ? json{{"number", ToUtf8(f.header.number)},
                                      {"type", ToUtf8(f.header.type)},
                                      {"version", ToUtf8(f.header.firmware)}}
                               : json(nullptr)}};
    if (const Resolution* r = f.resolution) {
        // Found() includes disabled receivers, so a disabled one is reported as a match. The
        // pointer is null for an unreadable header or one with no receiver line, and then neither
        // key is written.
        if (r->Found())
            j["match"] = MatchJson(*r);
        else
            j["suggestions"] = SuggestionsJson(*r);
    }
    // Tests that the optional holds a value, not that the value is true: a non-standard name still
    // writes false.
    if (f.standard) j["standard"] = *f.standard;
    if (f.antenna) {
        json findings = json::array();
        for (const std::string& s : f.antenna->findings) findings.push_back(ToUtf8(s));
        j["antenna"] = {{"number", ToUtf8(f.header.antennaNumber)},
                        {"type", ToUtf8(f.antenna->type)},
                        {"radome", ToUtf8(f.antenna->radome)},
                        {"standard", f.antenna->standard},
                        {"findings", findings}};
    } else if (f.standard && read) {
        // A null antenna says the IGS check ran and the header had no antenna line; a missing key
        // says there was no such check.
        j["antenna"] = nullptr;
    }
    if (f.calibration) {
        // Without the IGS check there is no antenna object to extend, so one is built from the
        // header's own columns. contains() has to come first, since operator[] on a missing key
        // would insert a null.
        if (!j.contains("antenna") || j["antenna"].is_null())
            j["antenna"] = {{"number", ToUtf8(f.header.antennaNumber)},
                            {"type", ToUtf8(f.header.antennaType)},
                            {"radome", ToUtf8(f.header.antennaRadome)}};
        j["antenna"]["calibration"] = CalibrationName(f.calibration->result);
        j["antenna"]["calibration_radome"] = ToUtf8(f.calibration->radome);
        j["antenna"]["calibration_message"] =
            f.calibration->message.empty() ? json(nullptr) : json(ToUtf8(f.calibration->message));
    }
    // Unlike the text report, the list is not filtered through Shown, and it is there even when
    // empty.
    if (read) {
        json warnings = json::array();
        for (const std::string& w : f.header.warnings) warnings.push_back(ToUtf8(w));
        j["warnings"] = warnings;
    }
    if (f.status == "error") j["error"] = ToUtf8(f.header.error);
    return j;
}

// f.fixed holds the edits wanted, whether or not they were written; f.output tells which. With two
// edits and a write that failed, leaving f.output empty, "fixed" is [], "output" is null and
// "needed" lists both edits.
json FixJson(const FileReport& f) {
    json j = ReadJson(f);
    json fixed = json::array();
    for (const HeaderEdit& e : f.fixed) fixed.push_back(EditJson(e));
    j["fixed"] = f.output.empty() ? json::array() : fixed;
    j["output"] = f.output.empty() ? json(nullptr) : json(PathToUtf8(f.output));
    if (!f.fixError.empty()) {
        j["needed"] = fixed;
        j["error"] = ToUtf8(f.fixError);
    }
    return j;
}

// Whether a header's warning has a line of its own in text: not the one
// that says why there is no receiver line read, which that line says.
bool Shown(const FileReport& f, const std::string& warning) {
    // Once a receiver line is read, the callers no longer print receiverMisplaced themselves, so
    // an equal warning has to be shown here.
    return warning != f.header.receiverMisplaced || f.header.hasReceiver;
}

// The lines after a file's report line: its antenna, its header's warnings.
std::string Details(const FileReport& f) {
    std::string text;
    if (f.antenna) {
        text += "    antenna " + Quoted(f.antenna->type) + ", radome " + Quoted(f.antenna->radome) +
                " (number " + Quoted(f.header.antennaNumber) + "): ";
        if (f.antenna->standard) {
            text += "IGS standard codes\n";
        } else {
            text += "not standard: ";
            for (std::size_t i = 0; i < f.antenna->findings.size(); ++i)
                text += (i ? "; " : "") + f.antenna->findings[i];
            text += "\n";
        }
    } else if (f.standard) {
        text += "    no antenna line (ANT # / TYPE)\n";
    }
    if (const std::optional<CalibrationCheck>& c = f.calibration) {
        const std::string said = std::string("calibration ") + CalibrationName(c->result) +
                                 (c->message.empty() ? "" : ": " + c->message) + "\n";
        // An exact calibration is plain information and a radome NONE one a warning; whatever else
        // the check gives is worded as an error.
        text += c->result == Calibration::kExact        ? "    " + said
                : c->result == Calibration::kRadomeNone ? "    warning: " + said
                                                        : "    error: " + said;
    }
    for (const std::string& w : f.header.warnings)
        if (Shown(f, w)) text += "    warning: " + w + "\n";
    return text;
}

std::string ReadText(const FileReport& f) {
    std::string line = f.path + ": ";
    if (f.status == "error") return line + "error: " + f.header.error + "\n";
    line += "RINEX " + f.header.version + (f.header.compact ? " (compact)" : "");
    if (!f.header.marker.empty()) line += ", marker " + Quoted(f.header.marker);
    // Has to come before the plain hasReceiver test, which would also catch this case and report a
    // misplaced line as an absent one.
    if (!f.header.hasReceiver && !f.header.receiverMisplaced.empty())
        return line + ": the receiver line is not read: " + f.header.receiverMisplaced + "\n" + Details(f);
    if (!f.header.hasReceiver) return line + ": no receiver line (REC # / TYPE / VERS)\n" + Details(f);
    line += ", receiver " + Quoted(f.header.type) + " (number " + Quoted(f.header.number) +
            ", version " + Quoted(f.header.firmware) + "): ";
    // Both ways of having no resolution, an unreadable header and no receiver line, have returned
    // above, so the caller must have set the pointer by now.
    const Resolution& r = *f.resolution;
    // ResolutionText already begins with "not found" on a miss, so the status goes in front only
    // for a match; otherwise the line would say it twice.
    line += r.Found() ? f.status + ": " + ResolutionText(r) : ResolutionText(r);
    if (f.standard) line += *f.standard ? "; an IGS standard name" : "; not an IGS standard name";
    line += "\n";
    return line + Details(f);
}

// Gives no text at all for a file with nothing mended, refused or warned about, so each line it
// does give starts with the path.
std::string FixText(const FileReport& f) {
    const std::string path = f.path + ": ";
    if (f.status == "error") return path + "error: " + f.header.error + "\n";
    std::string line;
    if (!f.fixError.empty()) {
        line = path + "not fixed: " + f.fixError + " (needed: " + EditText(f.fixed) + ")\n";
    } else if (!f.output.empty()) {
        line = path + "fixed " + EditText(f.fixed) + "; written " +
               (f.output == f.path ? std::string("in place") : "to " + Quoted(f.output)) + "\n";
    }
    // Not tied to the write above: other header lines may have been mended while the receiver line
    // could not be, and then both lines appear.
    if (!f.header.hasReceiver)
        line += path + "receiver line not mended: " +
                (f.header.receiverMisplaced.empty() ? std::string("there is none") : f.header.receiverMisplaced) + "\n";
    else if (f.status == "not found")
        line += path + "receiver " + Quoted(f.header.type) + " not found in the catalogue; its line stays\n";
    if (f.calibration && f.calibration->result != Calibration::kExact)
        line += path + (f.calibration->result == Calibration::kNone ? "error: " : "warning: ") + "calibration " +
                CalibrationName(f.calibration->result) + ": " + f.calibration->message + "\n";
    // The header's warnings, each named by its file: a file that needs no
    // mend has no line of its own.
    for (const std::string& w : f.header.warnings)
        if (Shown(f, w)) line += path + "warning: " + w + "\n";
    return line;
}

// The optional keys follow the run's options, so a missing count means it was not asked for, while
// 0 means nothing was counted.
json SummaryJson(const RunEnd& end) {
    const RunCounts& c = end.counts;
    json summary = {{"files", c.files},
                    {"found", c.found},
                    {"disabled", c.disabled},
                    {"not_found", c.notFound},
                    {"errors", c.errors}};
    if (end.options.byType) summary["types"] = end.types.size();
    if (end.options.fix) {
        summary["fixed"] = c.fixed;
        summary["not_written"] = c.unwritten;
    }
    if (end.siteLogs) summary["sitelog"] = end.siteLogs->SummaryJson();
    if (end.antex)
        summary["calibration"] = {{"exact", c.exact}, {"radome_none", c.radomeNone}, {"none", c.uncalibrated}};
    return summary;
}

// One row per type, with its advice when it is not found.
json TypesJson(const std::vector<TypeReport>& types, const std::string& dir) {
    json rows = json::array();
    for (const TypeReport& t : types) {
        const Resolution& r = *t.resolution;
        json markers = json::array();
        for (const std::string& m : t.markers) markers.push_back(ToUtf8(m));
        // A disabled type gets its match like a found one; suggestions and advice are added only
        // on a miss.
        json row = {{"type", ToUtf8(t.type)},
                    {"status", StatusOf(r.result)},
                    {"files", t.files},
                    {"markers", markers},
                    {"match", r.result != QEL_NOT_FOUND ? MatchJson(r) : json(nullptr)}};
        if (r.result == QEL_NOT_FOUND) {
            row["suggestions"] = SuggestionsJson(r);
            row["advice"] = AdviceJson(t.type, r, dir);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The advice for each type not found.
json AdviceListJson(const std::vector<TypeReport>& types, const std::string& dir) {
    json advice = json::array();
    for (const TypeReport& t : types)
        if (t.resolution->result == QEL_NOT_FOUND)
            advice.push_back({{"type", ToUtf8(t.type)},
                              {"files", t.files},
                              {"advice", AdviceJson(t.type, *t.resolution, dir)}});
    return advice;
}

std::string TypeTable(const std::vector<TypeReport>& types) {
    Table table({"TYPE", "STATUS", "RECEIVER", "FILES", "MARKERS"});
    for (const TypeReport& t : types) {
        const Resolution& r = *t.resolution;
        std::string markers;
        for (const std::string& m : t.markers) markers += (markers.empty() ? "" : ", ") + m;
        // A type whose search key is empty would leave the first cell looking empty, so it is
        // written as (blank). The receiver cell is filled for disabled types too.
        table.Add({SearchKey(t.type).empty() ? std::string("(blank)") : t.type, StatusOf(r.result),
                   r.result != QEL_NOT_FOUND ? std::to_string(r.entry.id) + " " + FieldText(r.entry.name) : "",
                   std::to_string(t.files), markers});
    }
    return table.Empty() ? std::string() : table.Render();
}

}  // namespace

// FixText compares f.status with "not found", so that wording must change in both places. A result
// that is neither found nor disabled counts as not found.
const char* StatusOf(int result) {
    return result == QEL_FOUND ? "found" : result == QEL_DISABLED ? "disabled" : "not found";
}

// Expects at least one name: the run tests for an empty list before calling.
std::string UnreadWarning(const std::vector<std::string>& unread) {
    std::string line = "qelvan: warning: " + std::to_string(unread.size()) +
                       (unread.size() == 1 ? " file" : " files") +
                       " skipped, compressed in a form this tool does not read:";
    for (std::size_t i = 0; i < unread.size(); ++i) line += (i ? ", " : " ") + Quoted(unread[i]);
    return line + "\n";
}

std::string CatalogueText(const std::string& catalogue, std::size_t receivers) {
    return "catalogue: " + catalogue + " (" + std::to_string(receivers) +
           (receivers == 1 ? " receiver)\n" : " receivers)\n");
}

json CatalogueJson(const std::string& catalogue, std::size_t receivers) {
    return {{"path", PathToUtf8(catalogue)}, {"receivers", receivers}};
}

json AntexJson(const std::string& path, const AntexTable& antex) {
    return {{"path", PathToUtf8(path)},
            {"type_means", antex.TypeMeans()},
            {"individual", antex.Individuals()},
            {"satellites", antex.Satellites()}};
}

std::string FileText(const FileReport& f, bool fix) {
    // The file's own lines end in a newline or are empty, so the site-log text starts on a line of
    // its own.
    return (fix ? FixText(f) : ReadText(f)) + (f.siteLog ? f.siteLog->text : std::string());
}

json FileJson(const FileReport& f, bool fix) {
    json j = fix ? FixJson(f) : ReadJson(f);
    if (f.siteLog) j["sitelog"] = f.siteLog->json;
    return j;
}

// Each file adds one to files and to exactly one of found, disabled, notFound and errors, so those
// four sum to files. A file without a receiver line counts as not found but makes no type row.
void RunTally::CountRead(const FileReport& f) {
    ++counts_.files;
    if (!f.header.ok) {
        ++counts_.errors;
        return;
    }
    if (!f.header.hasReceiver) {
        ++counts_.notFound;
        return;
    }
    const int result = f.resolution->result;
    // The conditional yields the counter itself, not a copy, so the increment lands in counts_.
    ++(result == QEL_FOUND ? counts_.found : result == QEL_DISABLED ? counts_.disabled : counts_.notFound);
    // emplace leaves an existing key alone, so the size offered is used only for a new type. For
    // A, B, A the third call offers 2 but gets back 0, and A's row then counts two files. Indexes
    // are kept because growing types_ can move its rows.
    auto [at, added] = typeAt_.emplace(f.header.type, types_.size());
    if (added) types_.push_back({f.header.type, f.resolution, 0, {}});
    TypeReport& t = types_[at->second];
    ++t.files;
    // Three files of one marker give files 3 but a single marker, in the order first met.
    if (std::find(t.markers.begin(), t.markers.end(), f.header.marker) == t.markers.end())
        t.markers.push_back(f.header.marker);
}

// Called once for each file reported, even where CountRead runs twice around a catalogue edit, so
// calibrations are not counted double. A file that needed no mend adds to neither fixed nor
// unwritten.
void RunTally::CountWritten(const FileReport& f) {
    if (!f.output.empty()) ++counts_.fixed;
    if (!f.fixError.empty()) ++counts_.unwritten;
    if (f.calibration)
        ++(f.calibration->result == Calibration::kExact        ? counts_.exact
           : f.calibration->result == Calibration::kRadomeNone ? counts_.radomeNone
                                                               : counts_.uncalibrated);
}

void RunTally::ForgetReads() {
    // Each row holds the resolution it was first counted with, which is out of date once the
    // catalogue changes, so the rows go along with their counts.
    types_.clear();
    typeAt_.clear();
    counts_.found = counts_.disabled = counts_.notFound = counts_.errors = counts_.files = 0;
}

// For three files, one of them unresolved, and no options: "3 files: 2 found, 0 disabled, 1 not
// found, 0 errors".
std::string SummaryText(const RunEnd& end) {
    const RunCounts& c = end.counts;
    std::string line = std::to_string(c.files) + (c.files == 1 ? " file: " : " files: ");
    if (end.options.fix)
        line += std::to_string(c.fixed) + " fixed, " + std::to_string(c.unwritten) + " not written, ";
    line += std::to_string(c.found) + " found, " + std::to_string(c.disabled) + " disabled, " +
            std::to_string(c.notFound) + " not found, " + std::to_string(c.errors) +
            (c.errors == 1 ? " error" : " errors");
    if (end.siteLogs) line += "; " + end.siteLogs->SummaryText();
    if (end.antex)
        line += "; calibrations: " + std::to_string(c.exact) + " exact, " + std::to_string(c.radomeNone) +
                " radome NONE, " + std::to_string(c.uncalibrated) + " none";
    return line + "\n";
}

std::string EndText(const RunEnd& end) {
    std::string text = end.options.byType ? TypeTable(end.types) : std::string();
    return text + AdviceText(end.types, end.options.dir) + SummaryText(end);
}

json RunJson(const RunEnd& end, json edit, json files) {
    json document = {{"catalogue", CatalogueJson(end.options.catalogue, end.receivers)}};
    if (end.antex) document["antex"] = AntexJson(end.options.antex, *end.antex);
    if (end.options.addAliases) document["edit"] = std::move(edit);
    // By type, the caller passes only the files that have no resolution, the others being covered
    // by their type's row; hence the different key. The advice then sits in those rows instead of
    // a list of its own.
    if (end.options.byType) {
        document["types"] = TypesJson(end.types, end.options.dir);
        document["untyped_files"] = std::move(files);
    } else {
        document["files"] = std::move(files);
        document["advice"] = AdviceListJson(end.types, end.options.dir);
    }
    document["summary"] = SummaryJson(end);
    return document;
}

}  // namespace qelvan
