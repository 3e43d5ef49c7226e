// A file's station is its 9-character id (of its MARKER NAME, or of its
// RINEX 3 long file name) when a log has it, else its 4-character id when
// the logs that have it are of one station (sitelog::ChooseStationLog); its
// log is the newest of that station in the folder, by the ids the logs'
// content gives. Receiver types agree when both resolve to one catalogue
// receiver, or, when neither resolves, as text.
#include "rinex/sitelog_check.h"

#include "rinex/read.h"
#include "sitelog/load.h"
#include "text.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace qelvan {

using json = nlohmann::ordered_json;
namespace sl = sitelog;

namespace {

// The receiver's name as the catalogue writes it when type resolves, else type.
std::string CatalogueName(const std::string& type, const TypeResolution& resolved) {
    // A type that does not resolve comes back unchanged, so a mend then writes the log's own text.
    if (!resolved.Found()) return type;
    Resolution r;
    // MendTarget takes a Resolution, while the cache holds only its TypeResolution part. The cast
    // copies that part in and leaves the rest of r as constructed.
    static_cast<TypeResolution&>(r) = resolved;
    const std::string name = MendTarget(type, r);
    return name.empty() ? type : name;
}

}  // namespace

// The names are copied into sets, which drops duplicates. Standards() hands out the addresses of
// these sets, so this object must stay alive and in place while they are in use.
IgsNames::IgsNames(const IgsTable& table) : antennas(table.antennas.begin(), table.antennas.end()),
                                            radomes(table.radomes.begin(), table.radomes.end()) {
    for (const IgsReceiver& r : table.receivers) receivers.insert(r.name);
}

BlockCalibration CalibrationOf(const AntexTable& antex, const sl::AntennaBlock& block) {
    BlockCalibration c;
    if (block.type.empty()) return c;
    c.check = antex.Check(block.type, block.radome);
    // The finding carries the block's line, because AllFindings merges it with the others by line.
    if (c.check->result != Calibration::kExact)
        c.finding = sl::Finding{c.check->result == Calibration::kNone, block.line,
                                block.block + ": " + c.check->message, "calibration"};
    return c;
}

std::vector<sl::Finding> AllFindings(const sl::SiteLog& log, const SiteLogRules& rules) {
    std::vector<sl::Finding> all = log.findings;
    // The rules and the calibrations need blocks that were read, so an unusable log gives the
    // reader's findings alone.
    if (!log.Usable()) return all;
    if (rules.dataCentre) {
        const std::vector<sl::Finding> checked =
            sl::Validate(log, rules.igs ? rules.igs->Standards() : sl::Standards{});
        all.insert(all.end(), checked.begin(), checked.end());
    }
    if (rules.antex)
        for (const sl::AntennaBlock& b : log.antennas)
            if (BlockCalibration c = CalibrationOf(*rules.antex, b); c.finding) all.push_back(*c.finding);
    // The sort must be stable: findings on the same line stay in the order they were added, the
    // reader's first, then the rules', then the calibrations'.
    std::stable_sort(all.begin(), all.end(),
                     [](const sl::Finding& a, const sl::Finding& b) { return a.line < b.line; });
    return all;
}

// Replaces logs_ without taking a lock, so it must not run while another thread is in Check.
// resolved_ is kept over a second Load, since a type's resolution does not depend on the logs.
bool SiteLogCheck::Load(const std::string& dir, std::ostream& err, std::string* error, const SiteLogRules& rules) {
    dir_ = dir;
    choices_.clear();  // they point into the logs read before
    if (!sl::LoadSiteLogFolder(dir, &logs_, error)) return false;
    // An empty folder is a warning and not a failure: Load still returns true, and each Check then
    // finds no log.
    if (logs_.empty())
        err << "qelvan: warning: --sitelogs " << dir << ": no site logs (*.log, *.xml) in the folder\n";
    for (const sl::SiteLog& log : logs_) {
        // The unusable log is only reported here and stays in logs_. Check tests Usable() again
        // when such a log is the one chosen.
        if (!log.Usable()) {
            err << "qelvan: warning: " << log.path << ": cannot be used as a site log: " << FirstError(log)
                << "\n";
            continue;
        }
        for (const sl::Finding& f : AllFindings(log, rules))
            err << "qelvan: warning: " << log.path << ": " << sl::FindingWithKind(f) << "\n";
    }
    return true;
}

// Looks a type up once and keeps the answer for all threads, with a shared lock to read and an
// exclusive one to add. The reference outlives the lock because a std::map does not move its
// entries and nothing erases from this one.
const TypeResolution& SiteLogCheck::Resolved(const std::string& type) {
    {
        const std::shared_lock<std::shared_mutex> lock(resolvedMutex_);
        auto it = resolved_.find(type);
        if (it != resolved_.end()) return it->second;
    }
    // Resolved outside the lock: two threads may both resolve a type, with
    // the same answer, and the first kept.
    TypeResolution r = LookUpType(type);  // only whether and what it finds is asked
    const std::lock_guard<std::shared_mutex> lock(resolvedMutex_);
    // When another thread added the type first, emplace changes nothing and returns that entry, so
    // both callers refer to the same one.
    return resolved_.emplace(type, std::move(r)).first->second;
}

// Caches the choice under both ids together, since two files may share the 4-character id and
// differ in the 9-character one. A choice points into logs_, which is why Load clears the cache
// before it reads the logs again.
const sl::StationChoice& SiteLogCheck::Choice(const std::string& marker, const std::string& fileName) {
    std::pair<std::string, std::string> ids(sl::StationOfFile(marker, fileName),
                                            sl::NineCharacterIdOfFile(marker, fileName));
    {
        const std::shared_lock<std::shared_mutex> lock(choicesMutex_);
        auto it = choices_.find(ids);
        if (it != choices_.end()) return it->second;
    }
    // Chosen outside the lock: two threads may both choose, with the same
    // answer, and the first kept.
    sl::StationChoice choice = sl::ChooseStationLogOf(logs_, ids.first, ids.second);
    const std::lock_guard<std::shared_mutex> lock(choicesMutex_);
    return choices_.emplace(std::move(ids), std::move(choice)).first->second;
}

// Unresolved means that neither type is known, and CompareFields then falls back on the text. One
// known type against an unknown one is Different.
sl::Resolution SiteLogCheck::Relate(const std::string& headerType, const std::string& logType) {
    const TypeResolution& h = Resolved(headerType);
    const TypeResolution& l = Resolved(logType);
    if (!h.Found() && !l.Found()) return sl::Resolution::Unresolved;
    // The id alone does not settle it: entries with one id but different names count as different
    // receivers.
    if (h.Found() && l.Found() && h.entry.id == l.entry.id && FieldText(h.entry.name) == FieldText(l.entry.name))
        return sl::Resolution::Same;
    return sl::Resolution::Different;
}

// Ends in one of three ways: several stations fit and none is chosen, no log at all, or a log to
// compare with. The first two leave hasLog false, so Count puts both under the files without a
// log.
SiteLogCheck::Result SiteLogCheck::Check(const std::string& path, const RinexHeader& header, const FileSpan& span,
                                         bool asJson) {
    Result r;
    const sl::StationChoice& choice = Choice(header.marker, std::filesystem::path(path).filename().string());
    const sl::SiteLog* log = choice.log;
    if (!log && !choice.candidates.empty()) {
        // Two stations share the 4-character id: matched to neither.
        if (asJson) {
            json candidates = json::array();
            for (const sl::SiteLog* c : choice.candidates) candidates.push_back(PathToUtf8(c->path));
            r.json = {{"path", nullptr},        {"station", ToUtf8(choice.station)},
                      {"receiver_block", nullptr}, {"antenna_block", nullptr},
                      {"agrees", false},        {"differences", json::array()},
                      {"note", ToUtf8(choice.note)}, {"candidates", candidates}};
        } else {
            std::string paths;
            for (const sl::SiteLog* c : choice.candidates) paths += (paths.empty() ? "" : ", ") + c->path;
            r.text = "    site log: none: " + choice.note + " (" + paths + ")\n";
        }
        return r;
    }
    if (!log) {
        r.json = nullptr;
        if (!asJson) r.text = "    site log: none for station " + Quoted(choice.station) + " in " + dir_ + "\n";
        return r;
    }
    r.hasLog = true;
    sl::Comparison c;
    // r.fields stays empty for an unusable log, so Writes has no difference to mend and gives no
    // writes.
    if (!log->Usable()) {
        c.note = "the site log cannot be used: " + FirstError(*log);
    } else {
        r.fields = CompareFields(*log, header.text, span,
                                 [this](const std::string& h, const std::string& l) { return Relate(h, l); });
        c = AsSiteLogComparison(r.fields);
        // CompareFields sees only the span and says the header has no such line. Here the line is
        // there but gave no time, so the note is replaced.
        if (header.hasFirstObs && !span.first) c.note = "the header's TIME OF FIRST OBS does not read as a date";
    }
    r.agrees = c.agrees;
    const std::string spanNote = SpanNote(span);
    if (asJson) {
        r.json = sl::ToJson(c, *log);
        if (span.first)
            r.json["span"] = {{"first", sl::FormatSeconds(*span.first)},
                              {"last", span.last ? json(sl::FormatSeconds(*span.last)) : json(nullptr)},
                              {"last_from", span.last ? json(span.lastFrom) : json(nullptr)}};
        // SpanNote gives text only when span.first is set, so the "span" object written above
        // already exists here.
        if (!spanNote.empty()) r.json["span"]["note"] = spanNote;
        if (!choice.warning.empty()) r.json["warning"] = ToUtf8(choice.warning);
        return r;
    }
    // Starts from "agrees" or the note and adds the differences with "; " between them. An empty
    // note adds no separator, so the text starts with the first difference.
    std::string said = c.agrees ? "agrees" : c.note;
    for (const sl::Difference& d : c.differences)
        said += (said.empty() ? "" : "; ") + d.field + ": header " + Quoted(d.header) + ", site log " +
                Quoted(d.sitelog);
    std::string blocks;
    if (c.receiver) blocks = c.receiver->block;
    if (c.antenna) blocks += (blocks.empty() ? "" : ", ") + c.antenna->block;
    r.text = "    site log " + log->path + " (" + log->station + "): " + said +
             (blocks.empty() ? "" : " (" + blocks + ")") + "\n";
    if (!spanNote.empty()) r.text += "    site log: note: " + spanNote + "\n";
    if (!choice.warning.empty()) r.text += "    site log: warning: " + choice.warning + "\n";
    return r;
}

// Works from the differences that Check left in result.fields. The receiver type goes through the
// cache of Resolved, so the header gets the catalogue's spelling where there is one.
std::vector<FieldWrite> SiteLogCheck::Writes(const Result& result, const std::vector<FieldId>& fields,
                                             std::string* error) {
    return LogWrites(result.fields, fields,
                     [this](const std::string& type) { return CatalogueName(type, Resolved(type)); },
                     error);
}

// Adds one to exactly one of the three counts. They are plain ints without a lock, so calls must
// come one at a time, unlike those of Check.
void SiteLogCheck::Count(const Result& result) {
    ++(!result.hasLog ? noLog_ : result.agrees ? agree_ : disagree_);
}

json SiteLogCheck::SummaryJson() const {
    return {{"agree", agree_}, {"disagree", disagree_}, {"no_sitelog", noLog_}};
}

std::string SiteLogCheck::SummaryText() const {
    return "site logs: " + std::to_string(agree_) + " agree, " + std::to_string(disagree_) + " disagree, " +
           std::to_string(noLog_) + " without a log";
}

}  // namespace qelvan
