// "qelvan rinex": how the report reads, in text and in JSON: the catalogue
// line, each file's lines and object, and the end of the run.
#pragma once

#include "rinex/advice.h"
#include "rinex/file_report.h"
#include "rinex/rinex.h"
#include "rinex/sitelog_check.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qelvan {

// "found", "disabled" or "not found", as a file or type reports a result.
const char* StatusOf(int result);

// The warning line of the files skipped as compressed in a form not read.
std::string UnreadWarning(const std::vector<std::string>& unread);

// The catalogue the library read and its receivers, the report's first line.
std::string CatalogueText(const std::string& catalogue, std::size_t receivers);
nlohmann::ordered_json CatalogueJson(const std::string& catalogue, std::size_t receivers);

// The ANTEX of --atx and what it holds: {"path", "type_means", "individual",
// "satellites"}.
nlohmann::ordered_json AntexJson(const std::string& path, const AntexTable& antex);

// A file's lines, or its object, with its site-log check when it has one;
// with fix, as --fix reports it: what was mended and written.
std::string FileText(const FileReport& f, bool fix);
nlohmann::ordered_json FileJson(const FileReport& f, bool fix);

// What a run counted, of the files reported.
struct RunCounts {
    int files = 0, found = 0, disabled = 0, notFound = 0, errors = 0;
    int fixed = 0, unwritten = 0;  // with --fix
    int exact = 0, radomeNone = 0, uncalibrated = 0;  // with --atx: the calibrations
};

// The counts of a run and the types its files name, in the order first named.
class RunTally {
public:
    // Counts f as read and resolved: its status, and its type.
    void CountRead(const FileReport& f);
    // Counts what --fix wrote of f, or could not write, and its calibration.
    void CountWritten(const FileReport& f);
    // Forgets the files read and their types, to count them again after the
    // catalogue changed; what was written stays.
    void ForgetReads();

    const RunCounts& Counts() const { return counts_; }
    const std::vector<TypeReport>& Types() const { return types_; }

private:
    RunCounts counts_;
    std::vector<TypeReport> types_;
    std::map<std::string, std::size_t> typeAt_;  // of each type, in types_
};

// The end of a run: the types in the order first named and what was counted.
struct RunEnd {
    const RinexOptions& options;
    std::size_t receivers;  // in the catalogue
    const std::vector<TypeReport>& types;
    const RunCounts& counts;
    const SiteLogCheck* siteLogs;  // with --sitelogs, else null
    const AntexTable* antex;       // with --atx, else null
};

// The summary line: what was counted.
std::string SummaryText(const RunEnd& end);
// In text: the table by type (with --by-type), the advice and the summary line.
std::string EndText(const RunEnd& end);
// The one JSON document of a run: its catalogue, the edit (with
// --add-aliases), the types or the advice, files (the files' objects) and
// the summary.
nlohmann::ordered_json RunJson(const RunEnd& end, nlohmann::ordered_json edit, nlohmann::ordered_json files);

}  // namespace qelvan
