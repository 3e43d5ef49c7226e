// IGS site logs: a station's ids and its receiver and antenna history read
// from the log's bytes (the text form here, GeodesyML in geodesyml.h, both
// into the same blocks), the log of a station chosen from a folder's logs,
// and a RINEX header's equipment compared with the blocks in force at its
// first epoch.
//
// What the reader reports: an error makes the log unusable (not a site log,
// section 3 or 4 missing, no station id, a block without an installation
// date, a date that does not read, a removal before its installation, blocks
// whose installations go back in time); a warning leaves it usable (an id
// field that holds no id, two ids that disagree, overlapping installations,
// a section without blocks, a block number twice, a block without a type,
// a radome named twice differently, an eccentricity or a Date Prepared that
// does not read, a block removed when it was installed).
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qelvan::sitelog {

// A site log is a few dozen kilobytes; larger input is not one.
constexpr std::size_t kMaxSiteLogBytes = 4 << 20;

// The width of each RINEX header field the log's values are compared with.
constexpr std::size_t kHeaderFieldWidth = 20;  // numbers, types, versions
constexpr std::size_t kAntennaCodeWidth = 16;  // antenna type without radome
constexpr std::size_t kRadomeCodeWidth = 4;

// A moment as seconds since 1970-01-01T00:00Z; dates in a log are whole
// minutes.
using Seconds = std::int64_t;

// The seconds of a civil date and time (UTC); nullopt when a part is out of
// range. Fractions of a second are the caller's to drop.
std::optional<Seconds> SecondsFromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                                        int second = 0);

// "CCYY-MM-DDThh:mm:ssZ".
std::string FormatSeconds(Seconds t);

struct Date {
    std::string text;  // as written in the log
    Seconds at = 0;
};

// A "label : value" line of a block: its value as the block's fields read
// it (no blanks around it; a placeholder empty) and its line.
struct BlockField {
    std::string value;
    int line = 0;
};
// By label in lower case with its blanks collapsed ("date installed"); the
// first line of each label.
using BlockFields = std::map<std::string, BlockField>;

struct ReceiverBlock {
    std::string block;  // "3.10", as written
    int line = 0;       // of the block's first line
    std::string type, serial, firmware;
    Date installed;
    std::optional<Date> removed;  // nullopt: still installed
    BlockFields fields;
};

struct AntennaBlock {
    std::string block;  // "4.2"
    int line = 0;
    std::string type;    // columns 1-16 of "Antenna Type", trimmed
    std::string radome;  // "Antenna Radome Type", or columns 17-20 of "Antenna Type" when it is empty
    std::string serial;
    // Marker->ARP eccentricities in metres, written with or without a
    // trailing "m"; nullopt where the log gives none.
    std::optional<double> up, east, north;
    Date installed;
    std::optional<Date> removed;
    BlockFields fields;
};

struct Finding {
    bool error = false;  // false: a warning
    int line = 0;        // 0 where no single line applies
    std::string message;
    // What was found, a stable name: the reader's are not-a-site-log,
    // unreadable, missing-section, station-id, date-missing, date-format,
    // date-order, zero-length, empty-section, duplicate-block, missing-type,
    // radome-mismatch and eccentricity; the checks of validate.h add theirs.
    std::string kind;
};

// "line 19: message", or the message alone where no line applies.
std::string FindingText(const Finding& finding);

struct SiteLog {
    std::string path;     // as the caller named the log
    std::string station;  // upper case; empty when none could be found
    // "BRUX00BEL", upper case: Nine Character ID, else the first nine
    // characters of the file name when they are one of station (followed by
    // "_" or "."); empty when neither.
    std::string nineCharacterId;
    std::string domes;              // IERS DOMES Number; empty when not given
    std::optional<Date> prepared;   // Date Prepared
    std::vector<ReceiverBlock> receivers;
    std::vector<AntennaBlock> antennas;
    std::vector<Finding> findings;  // those of the whole log first, then by line

    bool Usable() const;
};

// Reads an IGS site log (the 4- and the 9-character form; lines ending in
// LF or CRLF). Dates are CCYY-MM-DDThh:mmZ, CCYY-MM-DDThh:mm:ssZ or
// CCYY-MM-DD. The station is "Four Character ID" when that holds an id,
// else the first four of "Nine Character ID" when that holds one, else the
// first four characters of path's file name. The 3.x and 4.x templates are
// left out; a value entirely in parentheses is a placeholder and reads as
// empty.
SiteLog ParseSiteLog(const std::string& bytes, const std::string& path);

// The newest log of station among logs, whatever the file names say the
// station is, usable or not; nullptr when none is of station. Newest by Date
// Prepared, or by the _CCYYMMDD in the file name for a log without one (a
// log with neither is older than any with a date); among equals by the
// name's date, then the last by file name. Station ids compare without case.
const SiteLog* ChooseLog(const std::vector<SiteLog>& logs, const std::string& station);

// The station of a RINEX file: the first four characters of its marker
// name, or of its file name when the marker is blank; upper case.
std::string StationOfFile(const std::string& marker, const std::string& fileName);

// The 9-character id of a RINEX file, upper case: the first nine characters
// of its marker name when they are one, else of its file name when that is
// a RINEX 3 long name ("HUBU00DEU_R_20230931500_01H_30S_MO.crx") of the
// same 4-character station; empty when neither.
std::string NineCharacterIdOfFile(const std::string& marker, const std::string& fileName);

// The log of a RINEX file's station among a folder's logs. The logs with
// the file's 4-character id are of one station when at most one distinct
// 9-character id is among them: the newest of them is chosen (logs without
// a 9-character id are that station's too). Of several stations, the
// file's 9-character id picks the newest log with that id; without one, or
// when no log has it, the file has no log and the candidates say which
// logs share the id. A warning says when the file's 9-character id is in
// no log and its 4-character id decided.
struct StationChoice {
    std::string station;  // the file's 4-character id
    std::string nine;     // its 9-character id; empty when it has none
    const SiteLog* log = nullptr;
    std::string warning;  // set when the 9-character id was in no log and the 4-character id decided
    std::vector<const SiteLog*> candidates;  // the newest log of each station sharing the id, when none is chosen
    std::string note;  // why none is chosen, when candidates are given
};
StationChoice ChooseStationLog(const std::vector<SiteLog>& logs, const std::string& marker,
                               const std::string& fileName);
// The same for a file whose 4- and 9-character ids are known (as
// StationOfFile and NineCharacterIdOfFile give them): the choice depends
// on nothing else, so it can be made once per pair.
StationChoice ChooseStationLogOf(const std::vector<SiteLog>& logs, const std::string& station,
                                 const std::string& nine);

// The last block installed at or before t and not removed by then; nullptr
// when none is.
const ReceiverBlock* ReceiverAt(const SiteLog& log, Seconds t);
const AntennaBlock* AntennaAt(const SiteLog& log, Seconds t);

// A RINEX header's equipment, as the header holds it: REC # / TYPE / VERS
// columns 1-20, 21-40 and 41-60; ANT # / TYPE columns 1-20, 21-36 (the
// antenna code) and 37-40 (the radome); TIME OF FIRST OBS, whose fraction of
// a second the caller drops.
struct HeaderEquipment {
    std::string receiverNumber, receiverType, receiverVersion;
    std::string antennaNumber, antennaType, antennaRadome;
    std::optional<Seconds> firstObs;
};

// How two receiver types stand in the catalogue.
enum class Resolution {
    Same,        // both resolve to one receiver
    Different,   // they resolve to two, or only one resolves
    Unresolved,  // neither resolves: the texts are compared
};
using ReceiverResolver = std::function<Resolution(const std::string& headerType, const std::string& logType)>;

struct Difference {
    std::string field;  // "receiver type", "receiver number", "receiver version",
                        // "antenna type", "antenna radome", "antenna number"
    std::string header, sitelog;
};

struct Comparison {
    std::optional<ReceiverBlock> receiver;  // the blocks in force
    std::optional<AntennaBlock> antenna;
    std::vector<Difference> differences;
    bool agrees = false;  // both blocks in force and no field differs
    std::string note;     // why a block is missing; empty when both are in force
};

// Compares header with the blocks of a usable log in force at its first
// epoch. Blanks around values do not count; a log value longer than its
// header field agrees when the part that fits does; a field the log leaves
// empty is not compared. Without a resolver receiver types compare as text.
Comparison Compare(const SiteLog& log, const HeaderEquipment& header, const ReceiverResolver& resolve = {});

// JSON in the tool's field names: {"path", "station", "nine_character_id",
// "domes", "prepared", "receivers", "antennas"}, null for an id not given;
// a block {"block", "type", ..., "installed", "removed"} with dates as written
// and null for an open installation, an antenna's "up", "east" and "north"
// in metres or null; a finding {"kind", "severity", "line", "message"};
// a comparison {"path", "station", "receiver_block", "antenna_block", "agrees",
// "differences"} and "note" when a block is missing. Text is made UTF-8.
nlohmann::ordered_json ToJson(const ReceiverBlock& block);
nlohmann::ordered_json ToJson(const AntennaBlock& block);
nlohmann::ordered_json ToJson(const Finding& finding);
nlohmann::ordered_json ToJson(const SiteLog& log);
nlohmann::ordered_json ToJson(const Comparison& comparison, const SiteLog& log);

}  // namespace qelvan::sitelog
