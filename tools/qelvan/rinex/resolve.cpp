/*
 * Looks a receiver type up in the catalogue library and words the answer for reports. ResolveType
 * builds on LookUpType and, on a miss, asks for three near names; the JSON and text functions then
 * work from the TypeResolution without another lookup. MendTarget goes the other way, from the
 * receiver found to the text a header should carry, and asks the library again before offering it.
 * A TypeResolution describes the catalogue as it was when looked up, so it must be made anew after
 * an edit.
 */
#include "rinex/resolve.h"

#include "view/catalogue.h"
#include "text.h"

#include "catalogue/limits.h"

#include <cstring>

namespace qelvan {

using json = nlohmann::ordered_json;

TypeResolution LookUpType(const std::string& type) {
    TypeResolution r;
    r.result = qel_GetReceiverEntryByNameOrAlias(type.c_str(), &r.entry);
    if (r.result != QEL_NOT_FOUND) r.alias = MatchedAlias(type, r.entry);
    return r;
}

TypeResolution ResolveType(const std::string& type) {
    TypeResolution r = LookUpType(type);
    if (r.result == QEL_NOT_FOUND) {
        if (SearchKey(type).empty()) return r;  // a blank type is near nothing
        r.nearest = NearestReceivers(type, 3);
        if (!r.nearest.empty()) {
            ReceiverEntry e;
            QelCursor cursor = nullptr;
            // The first receiver with that id and name is the one suggested.
            while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
                // The name is compared too, because receivers without an id of their own share
                // 255. If no entry fits, nearestAliasCount stays 0.
                if (e.id == r.nearest[0].id && FieldText(e.name) == r.nearest[0].name) {
                    r.nearestAliasCount = e.aliasCount;
                    break;
                }
            }
        }
    }
    return r;
}

// Meant for a match only. A null alias with via "alias" means the alias that matched could not be
// read, not that there was none.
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

std::string MendTarget(const std::string& type, const TypeResolution& r) {
    if (!r.Found()) return "";
    const std::string name = FieldText(r.entry.name);
    std::vector<std::string> candidates;  // the whole name's aliases first, then the name
    constexpr std::size_t kWhole = qel::kNameLimit;  // a name field's width: the header's 20 columns
    // Only a name of exactly 19 characters can be a cut one. With such a name and an alias of
    // those 19 characters plus one more, the 20-character alias is tried first and the name last.
    if (name.size() == kWhole - 1)
        for (const AliasEntry& a : Aliases(r.entry.id)) {
            const std::string alias = FieldText(a.text);
            if (alias.size() == kWhole && alias.compare(0, kWhole - 1, name) == 0) candidates.push_back(alias);
        }
    candidates.push_back(name);
    for (const std::string& c : candidates) {
        // Stops instead of trying the next candidate, so a type already written as the full alias
        // is not traded for the cut name after it.
        if (c == type) return "";
        // An unfit candidate is passed over, not fatal: the plain name may still serve when an
        // alias holds a control byte.
        if (c.size() > kWhole || HasControlByte(c)) continue;
        // The lookup a host makes with the mended header must give this very
        // record: an id is no proof, every receiver without one shares 255.
        ReceiverEntry back;
        if (qel_GetReceiverEntryByNameOrAlias(c.c_str(), &back) != QEL_NOT_FOUND &&
            std::memcmp(&back, &r.entry, sizeof back) == 0)
            return c;
    }
    return "";
}

}  // namespace qelvan
