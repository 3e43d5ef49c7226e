// "qelvan rinex --sitelogs": each file's header checked against the site
// log of its station over the file's span, and what a mend from it writes.
#pragma once

#include "igs/igs_table.h"
#include "rinex/antex.h"
#include "rinex/header_fields.h"
#include "rinex/rinex_header.h"
#include "rinex/resolve.h"
#include "rinex/sitelog_mend.h"
#include "rinex/span.h"
#include "sitelog/sitelog.h"
#include "sitelog/validate.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

namespace qelvan {

// The IGS table's names as the site-log rules take them.
struct IgsNames {
    explicit IgsNames(const IgsTable& table);
    std::set<std::string> receivers, antennas, radomes;
    sitelog::Standards Standards() const { return {&receivers, &antennas, &radomes}; }
};

// A site-log antenna block's calibration, and the finding of kind
// "calibration" it makes: a warning for radome NONE, an error for none;
// nothing for an exact pair or a block without an antenna type.
struct BlockCalibration {
    std::optional<CalibrationCheck> check;  // nullopt: no antenna type to check
    std::optional<sitelog::Finding> finding;
};
BlockCalibration CalibrationOf(const AntexTable& antex, const sitelog::AntennaBlock& block);

// What a site log is held to besides its reading: the rules of a data
// centre with the IGS table's names where given, and the calibrations of
// its antennas where an ANTEX is given.
struct SiteLogRules {
    const IgsNames* igs = nullptr;
    const AntexTable* antex = nullptr;
    bool dataCentre = true;  // false: only the calibrations
};

// Every finding of a usable log: the reader's, the rules', the
// calibrations', by line.
std::vector<sitelog::Finding> AllFindings(const sitelog::SiteLog& log, const SiteLogRules& rules);

class SiteLogCheck {
public:
    // Reads the logs of dir and says on err, one line each, which cannot be
    // used, and each finding of the others (as AllFindings gives them) as a
    // warning; false with *error set when dir cannot be read.
    bool Load(const std::string& dir, std::ostream& err, std::string* error, const SiteLogRules& rules = {});

    struct Result {
        // null, or the comparison (only when asked for), with "warning" when the
        // 4-character id chose the log; with "path" null and "candidates" when
        // two stations' logs share the 4-character id and none is chosen.
        nlohmann::ordered_json json;
        std::string text;     // a line, and one of warning, each ending in a newline (only when JSON is not)
        bool hasLog = false;  // a log of the station was chosen in the folder
        bool agrees = false;
        FieldComparison fields;  // with a usable log
    };
    // The check of a file whose header read, over its span, as JSON or as
    // text. Safe to call from several threads at once; counts nothing.
    Result Check(const std::string& path, const RinexHeader& header, const FileSpan& span, bool asJson);
    // The writes that mend the fields among fields that differ in result;
    // *error names a field whose value does not fit.
    std::vector<FieldWrite> Writes(const Result& result, const std::vector<FieldId>& fields, std::string* error);
    // Counts a check's result in the summary, in the report's order.
    void Count(const Result& result);

    // {"agree", "disagree", "no_sitelog"}, and the same as text.
    nlohmann::ordered_json SummaryJson() const;
    std::string SummaryText() const;
    bool AllAgree() const { return disagree_ == 0; }  // files without a log aside

private:
    sitelog::Resolution Relate(const std::string& headerType, const std::string& logType);
    const TypeResolution& Resolved(const std::string& type);

    std::string dir_;
    std::vector<sitelog::SiteLog> logs_;
    std::shared_mutex resolvedMutex_;
    std::map<std::string, TypeResolution> resolved_;  // references stay valid
    // Each station's log chosen once, by the file's 4- and 9-character ids.
    const sitelog::StationChoice& Choice(const std::string& marker, const std::string& fileName);
    std::shared_mutex choicesMutex_;
    std::map<std::pair<std::string, std::string>, sitelog::StationChoice> choices_;  // references stay valid
    int agree_ = 0, disagree_ = 0, noLog_ = 0;
};

}  // namespace qelvan
