// A receiver type resolved as a host resolves it: the text goes to
// qel_GetReceiverEntryByNameOrAlias exactly as given; on a miss, the
// nearest names (none for a blank type). The one resolver of the commands
// that read receiver types.
#pragma once

#include "view/nearest.h"
#include "qelvan32.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qelvan {

struct TypeResolution {
    int result = QEL_NOT_FOUND;
    ReceiverEntry entry{};
    // The alias that matched, when not the name; empty when its text cannot
    // be read (see MatchedAlias).
    std::optional<std::string> alias;
    std::vector<Suggestion> nearest;
    int nearestAliasCount = 0;  // AliasN of nearest[0] as the library read it
    // With --fix: the name the type is mended to, "" when it stays; unset
    // until asked.
    std::optional<std::string> mendTo;

    bool Found() const { return result != QEL_NOT_FOUND; }  // disabled included
};

TypeResolution ResolveType(const std::string& type);
// The same lookup without the nearest names of a type not found: for
// callers that only ask whether and what it finds.
TypeResolution LookUpType(const std::string& type);

// {"id", "name", "via": "name"|"alias", "alias"} of a match.
nlohmann::ordered_json MatchJson(const TypeResolution& r);
// [{"id", "name"}] of the nearest names.
nlohmann::ordered_json SuggestionsJson(const TypeResolution& r);

// "12 'NAME' by name" / "by alias 'X'" for a match; "not found; nearest:
// 12 'NAME', ..." on a miss.
std::string ResolutionText(const TypeResolution& r);

// "12 'NAME', 7 'OTHER' (alias 'X')": the nearest names, as every message
// that lists them writes them.
std::string NearestText(const std::vector<Suggestion>& nearest);

// The receiver's name as the catalogue writes it, for a type written
// otherwise; "" when the type stays. A name the library keeps cut to 19
// characters is the 20-character alias that begins with it. The name must
// fit the header's 20 columns, hold no control byte, and find again the very
// same receiver record, not merely one with its id.
std::string MendTarget(const std::string& type, const TypeResolution& r);

}  // namespace qelvan
