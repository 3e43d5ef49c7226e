// A receiver type with its firmware version glued to it ("TRIMBLE NETR9
// 5.45"): the name and the version told apart, and the writes that move
// the version to its own columns.
#pragma once

#include "rinex/header_fields.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qelvan {

struct GluedVersion {
    std::string name;     // the type before the version, trailing blanks removed
    std::string version;  // "5.45", "v3.0.6.4"
};

// The type's last word when it is a version (digits with at least one dot
// between them, after an optional "v"), and the words before it; nullopt
// otherwise.
std::optional<GluedVersion> SplitGluedVersion(const std::string& type);

// The writes of REC # / TYPE / VERS columns 21-40 (name) and 41-60 (the
// version) when the firmware field (trimmed) is blank or already holds the
// version; else none, and *why says what stands in the way.
std::vector<FieldWrite> GluedVersionWrites(const GluedVersion& glued, const std::string& name,
                                           const std::string& firmware, std::string* why);

// The writes that mend a type not found with a version glued to it:
// nameOf gives the catalogue's name for a text that resolves, "" for one
// that does not. None when the type is no such thing; *note says why
// none are made when it is one.
std::vector<FieldWrite> UngluedWrites(const std::string& type, const std::string& firmware,
                                      const std::function<std::string(const std::string&)>& nameOf,
                                      std::string* note);

}  // namespace qelvan
