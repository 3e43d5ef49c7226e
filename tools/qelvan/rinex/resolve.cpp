/*
 * Looks a receiver type up through the library and renders the outcome as JSON or text.
 * ResolveType fills one record, with the matched alias on a hit or the nearest receivers on a
 * miss, and the other functions only read it.
 */
#include "rinex/resolve.h"

#include "view/catalogue.h"
#include "text.h"

namespace qelvan {

using json = nlohmann::ordered_json;

// A disabled receiver counts as a hit: only QEL_NOT_FOUND leads to suggestions.
TypeResolution ResolveType(const std::string& type) {
    TypeResolution r;
    r.result = qel_GetReceiverEntryByNameOrAlias(type.c_str(), &r.entry);
    if (r.result == QEL_NOT_FOUND) {
        if (SearchKey(type).empty()) return r;  // a blank type is near nothing
        r.nearest = NearestReceivers(type, 3);
        if (!r.nearest.empty()) {
            ReceiverEntry e;
            // The cursor starts null and carries the position between calls. If no receiver
            // matches, nearestAliasCount stays 0.
            QelCursor cursor = nullptr;
            // The first receiver with that id and name is the one suggested.
            while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
                if (e.id == r.nearest[0].id && FieldText(e.name) == r.nearest[0].name) {
                    r.nearestAliasCount = e.aliasCount;
                    break;
                }
            }
        }
        return r;
    }
    r.alias = MatchedAlias(type, r.entry);
    return r;
}

// Meant for a hit, since it reads the entry without testing the result. An alias whose text is
// empty still gives "via": "alias", with "alias" null.
json MatchJson(const TypeResolution& r) {
    return {{"id", r.entry.id},
            {"name", ToUtf8(FieldText(r.entry.name))},
            {"via", r.alias ? "alias" : "name"},
            {"alias", r.alias && !r.alias->empty() ? json(ToUtf8(*r.alias)) : json(nullptr)}};
}

json SuggestionsJson(const TypeResolution& r) {
    json s = json::array();
    for (const Suggestion& n : r.nearest)
        s.push_back({{"id", n.id}, {"name", ToUtf8(n.name)}});
    return s;
}

// An unset alias means a match by name, while an empty one means an alias without text to show.
std::string ResolutionText(const TypeResolution& r) {
    if (r.Found())
        return std::to_string(r.entry.id) + " " + Quoted(FieldText(r.entry.name)) +
               (!r.alias          ? std::string(" by name")
                : r.alias->empty() ? std::string(" by an alias")
                                   : " by alias " + Quoted(*r.alias));
    return r.nearest.empty() ? std::string("not found") : "not found; nearest: " + NearestText(r.nearest);
}

std::string NearestText(const std::vector<Suggestion>& nearest) {
    std::string text;
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        const Suggestion& n = nearest[i];
        text += (i ? ", " : "") + std::to_string(n.id) + " " + Quoted(n.name);
        if (n.via_alias) text += " (alias " + Quoted(n.matched) + ")";
    }
    return text;
}

}  // namespace qelvan
