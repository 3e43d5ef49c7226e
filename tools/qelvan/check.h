// The checker behind "qelvan check": reads a receiver.ini the way the
// library does and reports every construct whose effect is unlikely to be
// what its writer meant (a list cut off by a gap, a name too long to be
// found, an id two receivers share, a flag written "Y", ...).
#pragma once

#include "ini/profile_reader.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace qelvan {

struct Finding {
    std::string file;     // as the user named it
    int line = 0;         // 1-based; 0 when the finding is about the file as a whole
    std::string section;  // empty when the file as a whole is meant
    std::string key;      // empty when the section as a whole is meant
    std::string kind;     // stable short name, e.g. "alias-gap"
    std::string effect;   // what the library does with it
    std::string fix;      // what to write instead
};

// Checks a file already read into the reader; findings come in line order.
std::vector<Finding> CheckProfile(const qel::ProfileFile& profile, const std::string& file);

// Reads the file at path and checks it. Returns false, with no findings,
// when the file cannot be read.
bool CheckFile(const std::string& path, const std::string& file, std::vector<Finding>* findings);

// The report: one "file:line: [section] key: effect" line and one "fix:"
// line per finding, then a summary line.
std::string FindingsText(const std::vector<Finding>& findings, const std::string& file);
nlohmann::ordered_json FindingsJson(const std::vector<Finding>& findings, const std::string& file);

}  // namespace qelvan
