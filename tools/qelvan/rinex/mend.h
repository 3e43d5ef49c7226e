// The header mend: the receiver type written as the catalogue writes the
// receiver's name, and the radome moved to columns 37-40 of the antenna
// line, each by replacing columns 21-40 of one line and no other byte.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan {

// The IGS codes an antenna line is checked against.
struct AntennaCodes {
    std::set<std::string> antennas;
    std::set<std::string> radomes;
};

// What columns 21-40 of an ANT # / TYPE line hold. type and radome are the
// codes as told apart, also when the radome is not in columns 37-40.
struct AntennaCheck {
    std::string type;
    std::string radome;
    bool standard = false;              // both IGS codes, in their columns
    std::vector<std::string> findings;  // why not standard, one sentence each
    std::string mended;                 // the field with the radome in 37-40, or ""
};

// field: columns 21-40 of the line, 20 characters.
AntennaCheck CheckAntenna(std::string_view field, const AntennaCodes& codes);

struct HeaderEdit {
    std::string line;  // its label: "REC # / TYPE / VERS", "ANT # / TYPE", ...
    int number = 0;    // its line number, counted as the header reader counts
    std::string old;   // the columns written before, trailing blanks removed
    std::string now;   // and after
    std::vector<std::string> fields;  // the names of the fields in those columns
    bool added = false;               // the line was not there: it is added
};

struct MendRequest {
    // The name the receiver type becomes (at most 20 characters); "" keeps
    // the receiver line.
    std::string receiverName;
    // When given, the antenna line's radome is moved as CheckAntenna says.
    const AntennaCodes* codes = nullptr;
};

struct MendResult {
    std::vector<HeaderEdit> edits;  // in line order; none: bytes is empty
    std::string bytes;              // the whole text with the edits made
};

struct FieldWrite;

// The writes of the mend: columns 21-40 of the first REC # / TYPE / VERS
// and of the first ANT # / TYPE line of plain's header, where they change.
std::vector<FieldWrite> NameMendWrites(std::string_view plain, const MendRequest& request);

// Edits the first REC # / TYPE / VERS and the first ANT # / TYPE line of
// the header (labels in columns 61-80, lines up to END OF HEADER, ended by
// LF or CR LF) of plain, the file's bytes before compression.
MendResult MendHeader(std::string_view plain, const MendRequest& request);

}  // namespace qelvan
