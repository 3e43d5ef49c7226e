/*
 * Reads each site log in turn, looks its receiver types up in the catalogue and, where the options
 * name them, checks its codes against an IGS table and its antennas against an ANTEX. Both tables
 * are loaded before the first log, so one that does not read ends the run with nothing on out.
 * Each log builds a JSON object and a text side by side; text goes out log by log, JSON is
 * gathered into one document written at the end. One set of counts runs through the logs and gives
 * both the summary and the exit status.
 */
#include "cli/sitelog_command.h"

#include "igs/igs_table.h"
#include "rinex/antex.h"
#include "rinex/report.h"
#include "rinex/resolve.h"
#include "rinex/sitelog_check.h"
#include "sitelog/load.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <ostream>
#include <set>

namespace qelvan {

using json = nlohmann::ordered_json;
namespace sl = sitelog;

namespace {

// Totals over the whole run, not for one log. found, disabled and notFound add up to receivers;
// notStandard counts codes, not blocks, so one antenna block can add two to it.
struct Counts {
    std::size_t receivers = 0, found = 0, disabled = 0, notFound = 0, antennas = 0, notStandard = 0,
                unusable = 0, warnings = 0, errors = 0;
};

// The plural is formed by adding an s alone: 1 gives "1 log", 0 gives "0 logs". A word with
// another plural would need its own handling.
std::string Count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string Span(const sl::Date& installed, const std::optional<sl::Date>& removed) {
    return removed ? "from " + installed.text + " to " + removed->text : "since " + installed.text;
}

// "station FYHA (FYHA00DNK, DOMES 10126M001, prepared 2016-12-20)".
std::string Station(const sl::SiteLog& log) {
    // Without a station the identifiers below are left out too, even when the log gives them.
    if (log.station.empty()) return "no station";
    std::string ids;
    auto add = [&](const std::string& part) { ids += (ids.empty() ? "" : ", ") + part; };
    if (!log.nineCharacterId.empty()) add(log.nineCharacterId);
    if (!log.domes.empty()) add("DOMES " + log.domes);
    if (log.prepared) add("prepared " + log.prepared->text);
    return "station " + log.station + (ids.empty() ? "" : " (" + ids + ")");
}

// "; ARP up 0.1663 east 0 north 0 m" for the eccentricities the block gives.
std::string Eccentricities(const sl::AntennaBlock& b) {
    std::string said;
    // The pairs hold references into b, so b must outlive the loop. A value that is absent is left
    // out, while a given 0 is printed.
    for (const auto& [name, value] : {std::pair<const char*, const std::optional<double>&>{"up", b.up},
                                      {"east", b.east},
                                      {"north", b.north}})
        if (value) said += std::string(" ") + name + " " + FormatNumber(*value);
    return said.empty() ? said : "; ARP" + said + " m";
}

}  // namespace

int ReportSiteLogs(const Context& ctx, const std::vector<std::string>& paths, const SiteLogOptions& options) {
    // Declared outside the if because rules below points at the value inside; the same holds for
    // antex. Being empty also serves as the switch: the later checks ask whether it holds a table.
    std::optional<IgsNames> standard;
    if (!options.igsTable.empty()) {
        IgsTable table;
        std::string error;
        if (!LoadIgsTable(options.igsTable, &table, &error)) return Fail(ctx, error);
        standard.emplace(table);
    }
    std::optional<AntexTable> antex;
    if (!options.antex.empty()) {
        std::string error;
        if (!antex.emplace().Load(options.antex, &error)) return Fail(ctx, error);
    }
    // Without --strict a data centre's rules are not run: the reader's
    // findings and the calibrations are.
    const SiteLogRules rules{standard ? &*standard : nullptr, antex ? &*antex : nullptr, options.strict};
    std::map<std::string, TypeResolution> resolved;  // logs repeat their receiver type
    Counts n;
    json list = json::array();
    for (const std::string& path : paths) {
        // Loading gives no failure here: a log that could not be read well enough still comes back
        // as a record, and Usable() tells which it is.
        const sl::SiteLog log = sl::LoadSiteLog(path);
        json j = sl::ToJson(log);
        std::string text = log.path + ": " + Station(log) + ", " +
                           Count(log.receivers.size(), "receiver block") + ", " +
                           Count(log.antennas.size(), "antenna block") +
                           (log.Usable() ? "" : "; cannot be used") + "\n";
        // An unusable log is named on err at once but still goes through the loops below, so what
        // was read of it is listed; its effect on the status waits until the end.
        if (!log.Usable()) {
            ++n.unusable;
            ctx.err << "qelvan: " << log.path << ": cannot be used as a site log: " << sl::FirstError(log) << "\n";
        }
        for (std::size_t i = 0; i < log.receivers.size(); ++i) {
            const sl::ReceiverBlock& b = log.receivers[i];
            // ResolveType runs once for each distinct type text in the run. The reference r stays
            // good because a std::map does not move its elements when others are added.
            auto it = resolved.find(b.type);
            if (it == resolved.end()) it = resolved.emplace(b.type, ResolveType(b.type)).first;
            const TypeResolution& r = it->second;
            ++n.receivers;
            // Whatever is neither found nor disabled counts as not found.
            ++(r.result == QEL_FOUND ? n.found : r.result == QEL_DISABLED ? n.disabled : n.notFound);
            // Entry i of the JSON is taken to be block i of the log, so ToJson must list the
            // blocks in the order log.receivers has them.
            json& bj = j["receivers"][i];
            bj["match"] = r.Found() ? MatchJson(r) : json(nullptr);
            if (!r.Found()) bj["suggestions"] = SuggestionsJson(r);
            text += "  " + b.block + "  receiver " + Quoted(b.type) + ", serial " + Quoted(b.serial) +
                    ", firmware " + Quoted(b.firmware) + ", " + Span(b.installed, b.removed) + ": " +
                    (r.result == QEL_FOUND ? "found: " : r.result == QEL_DISABLED ? "disabled: " : "") +
                    ResolutionText(r);
            if (standard) {
                const bool known = standard->receivers.count(b.type) != 0;
                bj["standard"] = known;
                n.notStandard += known ? 0 : 1;
                text += known ? "; an IGS standard name" : "; not an IGS standard name";
            }
            text += "\n";
        }
        for (std::size_t i = 0; i < log.antennas.size(); ++i) {
            const sl::AntennaBlock& b = log.antennas[i];
            ++n.antennas;
            json& bj = j["antennas"][i];
            text += "  " + b.block + "  antenna " + Quoted(b.type) + ", radome " + Quoted(b.radome) + ", serial " +
                    Quoted(b.serial) + ", " + Span(b.installed, b.removed);
            std::string calibration;
            if (antex) {
                const BlockCalibration c = CalibrationOf(*antex, b);
                // An antenna without a calibration check gets null in the JSON, and the text says
                // nothing about it.
                bj["calibration"] = c.check ? json(CalibrationName(c.check->result)) : json(nullptr);
                bj["calibration_radome"] = c.check ? json(ToUtf8(c.check->radome)) : json(nullptr);
                if (c.check)
                    calibration = std::string("; calibration ") + CalibrationName(c.check->result) +
                                  (c.check->blankRadome ? " (the blank radome read as NONE)" : "");
            }
            if (standard) {
                const bool type = standard->antennas.count(b.type) != 0;
                // An empty radome passes as standard, so it adds nothing to the count, yet the
                // JSON gives null for it rather than true.
                const bool radome = b.radome.empty() || standard->radomes.count(b.radome) != 0;
                bj["standard"] = type;
                bj["radome_standard"] = b.radome.empty() ? json(nullptr) : json(radome);
                // Each code counts by itself: an unknown type with an unknown radome adds 2, an
                // unknown type with an empty radome adds 1.
                n.notStandard += (type ? 0 : 1) + (radome ? 0 : 1);
                text += type ? "; an IGS antenna code" : "; not an IGS antenna code";
                if (!b.radome.empty()) text += radome ? ", an IGS radome code" : ", not an IGS radome code";
            }
            // The calibration was worked out before the IGS check but is put last on the line,
            // after the eccentricities.
            text += Eccentricities(b) + calibration + "\n";
        }
        json findings = json::array();
        for (const sl::Finding& f : AllFindings(log, rules)) {
            findings.push_back(sl::ToJson(f));
            ++(f.error ? n.errors : n.warnings);
            text += std::string("  ") + (f.error ? "error: " : "warning: ") + sl::FindingWithKind(f) + "\n";
        }
        j["usable"] = log.Usable();
        j["findings"] = findings;
        // The JSON answer must be a single document, so the logs are held back; the text can be
        // written as each log is done.
        if (ctx.json)
            list.push_back(j);
        else
            ctx.out << text;
    }
    if (ctx.json) {
        json summary = {{"logs", paths.size()},          {"unusable", n.unusable},   {"receivers", n.receivers},
                        {"found", n.found},      {"disabled", n.disabled},   {"not_found", n.notFound},
                        {"antennas", n.antennas}, {"warnings", n.warnings}};
        summary["errors"] = n.errors;
        // Present only when a table was given, so a reader can tell "not checked" from 0.
        if (standard) summary["not_standard"] = n.notStandard;
        json document = {{"logs", list}, {"summary", summary}};
        if (antex) document["antex"] = AntexJson(options.antex, *antex);
        ctx.out << document.dump(2) << "\n";
    } else {
        ctx.out << Count(paths.size(), "log") << " (" << n.unusable << " unusable): "
                << Count(n.receivers, "receiver block") << " (" << n.found << " found, " << n.disabled
                << " disabled, " << n.notFound << " not found), " << Count(n.antennas, "antenna block") << ", "
                << Count(n.errors, "error") << ", " << Count(n.warnings, "warning");
        if (standard) ctx.out << ", " << n.notStandard << " codes not in the IGS table";
        ctx.out << "\n";
        if (antex) ctx.out << antex->Summary(options.antex) << "\n";
    }
    // The worst case is tested first: one unusable log gives 2 even when other logs have errors or
    // unresolved types.
    if (n.unusable > 0) return kExitError;
    if (n.errors > 0 || (options.strict && n.warnings > 0)) return kExitNotFound;
    // Disabled receivers do not change the status: a run whose receivers are all disabled, with no
    // errors, returns 0. Codes missing from the IGS table do not change it by themselves either.
    return n.notFound == 0 ? kExitFound : kExitNotFound;
}

}  // namespace qelvan
