// The receivers nearest to a text, read through the library's exports.
#include "view/nearest.h"

#include "catalogue/names.h"
#include "qelvan32.h"

#include <algorithm>
#include <set>
#include <vector>

namespace qelvan {
namespace {

template <std::size_t N>
std::string FieldKey(const char (&field)[N]) {
    char key[N + 1];
    qel::MakeFieldKey(field, N, key);
    return key;
}

}  // namespace

std::vector<Suggestion> NearestReceivers(const std::string& text, std::size_t count) {
    const std::string key = SearchKey(text);
    struct Ranked {
        Nearness rank;
        Suggestion suggestion;
    };
    std::vector<Ranked> all;
    std::set<short> seen;
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
        std::size_t n = 0;
        while (n < sizeof e.name && e.name[n] != '\0') ++n;
        Nearness rank = NearnessOf(key, FieldKey(e.name));
        Suggestion best{e.id, std::string(e.name, n), std::string(e.name, n), false, rank.whole};
        // The alias walk takes the first receiver with this id; a receiver
        // that shares its id with an earlier one is judged by its name alone.
        QelCursor aliases = nullptr;
        AliasEntry a;
        const bool ownAliases = seen.insert(e.id).second;
        while (ownAliases && qel_GetNextAliasEntry(e.id, &aliases, &a) == QEL_FOUND) {
            const Nearness r = NearnessOf(key, FieldKey(a.text));
            if (r < rank) {
                rank = r;
                std::size_t m = 0;
                while (m < sizeof a.text && a.text[m] != '\0') ++m;
                best.matched.assign(a.text, m);
                best.via_alias = true;
                best.distance = r.whole;
            }
        }
        all.push_back({rank, std::move(best)});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Ranked& x, const Ranked& y) { return x.rank < y.rank; });
    if (all.size() > count) all.resize(count);
    std::vector<Suggestion> out;
    for (auto& r : all) out.push_back(std::move(r.suggestion));
    return out;
}

}  // namespace qelvan
