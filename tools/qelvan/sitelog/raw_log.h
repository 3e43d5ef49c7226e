// A site log's fields as its reader found them, before they are checked and
// made into blocks: what the IGS text form and GeodesyML both give, so that
// the rules of a usable log are written once (BuildSiteLog).
#pragma once

#include "sitelog/sitelog.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qelvan::sitelog {

struct RawField {
    std::string value;  // as written, blanks around it allowed
    int line = 0;
};

// A receiver (section 3) or antenna (section 4) block: its fields by the text
// form's label, blanks collapsed and in lower case ("serial number",
// "marker->arp up ecc. (m)"), the first of each.
struct RawBlock {
    std::string id;  // "3.10"
    int section = 0;
    int line = 0;
    std::map<std::string, RawField> fields;

    const RawField* Find(const char* key) const;
    std::string Text(const char* key) const;  // the value, empty for a placeholder
};

struct RawLog {
    std::set<int> sections;  // the sections the log has, whether or not they hold blocks
    std::vector<RawBlock> blocks;
    // "four character id", "nine character id", "iers domes number",
    // "date prepared": the first of each.
    std::map<std::string, RawField> ids;
};

// Checks raw and fills log (whose path is set) with its station, ids, blocks
// and findings, as the header of sitelog.h says.
void BuildSiteLog(const RawLog& raw, SiteLog& log);

// A value entirely in parentheses is the text template's placeholder and
// reads as empty; blanks around a value do not count.
std::string FieldValue(const std::string& raw);

}  // namespace qelvan::sitelog
