/*
 * Collects the library's cursor lists into vectors and turns its fixed-layout records into JSON.
 * Each walk starts from a null cursor, passes the same cursor back on every call and stops at the
 * first status other than QEL_FOUND. The lookups build on these walks: MatchedAlias needs
 * EarlierWithSameId to know whether the aliases listed under an id belong to the receiver in hand.
 */
#include "view/catalogue.h"

#include "text.h"
#include "view/nearest.h"

#include "base/ascii.h"

#include <cmath>
#include <cstring>

namespace qelvan {

std::vector<ReceiverEntry> Receivers(bool includeDisabled, bool homeOnly) {
    std::vector<ReceiverEntry> all;
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    const int include = includeDisabled ? 1 : 0;
    while ((homeOnly ? qel_GetNextCVRReceiverEntry(&cursor, &e, include)
                     : qel_GetNextReceiverEntry(&cursor, &e, include)) == QEL_FOUND)
        all.push_back(e);
    return all;
}

std::vector<ManufacturerEntry> Manufacturers() {
    std::vector<ManufacturerEntry> all;
    QelCursor cursor = nullptr;
    ManufacturerEntry m;
    while (qel_GetNextManufacturerEntry(&cursor, &m) == QEL_FOUND)
        all.push_back(m);
    return all;
}

std::vector<AliasEntry> Aliases(short id) {
    std::vector<AliasEntry> all;
    QelCursor cursor = nullptr;
    AliasEntry a;
    while (qel_GetNextAliasEntry(id, &cursor, &a) == QEL_FOUND)
        all.push_back(a);
    return all;
}

std::optional<short> HomeManufacturerId() {
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    // The 1 includes disabled receivers, so one that is disabled still shows the id.
    if (qel_GetNextCVRReceiverEntry(&cursor, &e, 1) != QEL_FOUND) return std::nullopt;
    return e.manufacturerId;
}

std::optional<ReceiverEntry> EarlierWithSameId(const ReceiverEntry& e) {
    ReceiverEntry byId;
    // Compares whole records, not ids, since both carry the same id; a byte-identical record
    // counts as e itself.
    if (qel_GetReceiverEntryById(e.id, &byId) == QEL_NOT_FOUND ||
        std::memcmp(&byId, &e, sizeof e) == 0)
        return std::nullopt;
    return byId;
}

std::optional<std::string> MatchedAlias(const std::string& text, const ReceiverEntry& e) {
    // The name is tested before the aliases, so a text that fits both gives nullopt. Among aliases
    // the first in list order wins.
    const std::string key = SearchKey(text);
    if (qel::EqualFolded(key, SearchKey(Name(e)))) return std::nullopt;
    if (!EarlierWithSameId(e))
        for (const AliasEntry& a : Aliases(e.id))
            if (qel::EqualFolded(key, SearchKey(FieldText(a.text)))) return FieldText(a.text);
    // Also reached when the aliases are readable but none has the same key.
    return std::string();
}

bool ManufacturerMatched(const ReceiverEntry& e) {
    ManufacturerEntry m;
    // FieldText comes first because a manufacturer that fills its field has no terminator, and the
    // lookup takes a C string.
    return qel_GetManufacturerEntryByName(FieldText(e.manufacturer).c_str(), &m) == QEL_FOUND;
}

bool Enabled(const ReceiverEntry& e) { return (e.flags & QEL_FLAG_ENABLED) != 0; }
bool HasL2(const ReceiverEntry& e) { return (e.flags & QEL_FLAG_L2) != 0; }
std::string Name(const ReceiverEntry& e) { return FieldText(e.name); }

json NumbersJson(const double* values, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) {
        // NaN is tested before the sign: NaN > 0 is false, so it would otherwise come out as
        // "-inf". For example, 0.16 and minus infinity give [0.16, "-inf"].
        if (std::isfinite(values[i]))
            a.push_back(values[i]);
        else
            a.push_back(std::isnan(values[i]) ? "nan" : values[i] > 0 ? "inf" : "-inf");
    }
    return a;
}

json ReceiverJson(const ReceiverEntry& e) {
    // Texts pass through ToUtf8 because dump() throws by default on bytes that are not valid
    // UTF-8. The keys keep this order in the output, as json is ordered_json.
    return {{"id", e.id},
            {"oldId", e.oldId},
            {"name", ToUtf8(Name(e))},
            {"manufacturer", ToUtf8(FieldText(e.manufacturer))},
            {"manufacturerId", e.manufacturerId},
            {"manufacturerMatched", ManufacturerMatched(e)},
            {"enabled", Enabled(e)},
            {"l2", HasL2(e)},
            {"aliasCount", e.aliasCount},
            {"parms", NumbersJson(e.parms, 10)}};
}

json AliasJson(const AliasEntry& a) {
    return {{"index", a.index}, {"text", ToUtf8(FieldText(a.text))}};
}

json BlueBookJson(const BlueBookEntry& b) {
    return {{"ngsCode", ToUtf8(FieldText(b.ngsCode))},
            {"manufacturer", ToUtf8(FieldText(b.manufacturer))},
            {"type", ToUtf8(FieldText(b.type))},
            {"model", ToUtf8(FieldText(b.model))}};
}

}  // namespace qelvan
