// Works only through the library's exports; keys come from the library's own
// name-key code, compiled into the tool, so that the two never disagree.
#include "view/nearest.h"

#include "catalogue/names.h"
#include "qelvan32.h"

#include <algorithm>
#include <set>
#include <vector>

namespace qelvan {

std::string SearchKey(const std::string& text) {
    char key[qel::kAliasLimit];
    return qel::MakeSearchKey(text.c_str(), qel::kAliasLimit, key);
}

namespace {

template <std::size_t N>
std::string FieldKey(const char (&field)[N]) {
    char key[N + 1];
    qel::MakeFieldKey(field, N, key);
    return key;
}

// One row of the classic table, O(|a| * |b|) time and O(|b|) memory. With
// `anywhere`, a match may start at any column of b for free (the first row
// is all 0), and the answer is the best column of the last row.
std::size_t EditDistance(const std::string& a, const std::string& b, bool anywhere) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = anywhere ? 0 : j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = qel::FoldAscii(a[i - 1]) == qel::FoldAscii(b[j - 1]);
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return anywhere ? *std::min_element(row.begin(), row.end()) : row[b.size()];
}

struct Rank {
    std::size_t part, whole;
    bool operator<(const Rank& o) const { return part != o.part ? part < o.part : whole < o.whole; }
};

Rank RankOf(const std::string& key, const std::string& candidate) {
    return {EditDistance(key, candidate, true), EditDistance(key, candidate, false)};
}

}  // namespace

std::size_t KeyDistance(const std::string& a, const std::string& b) {
    return EditDistance(a, b, false);
}

std::size_t PartDistance(const std::string& part, const std::string& whole) {
    return EditDistance(part, whole, true);
}

std::vector<Suggestion> NearestReceivers(const std::string& text, std::size_t count) {
    const std::string key = SearchKey(text);
    struct Ranked {
        Rank rank;
        Suggestion suggestion;
    };
    std::vector<Ranked> all;
    std::set<short> seen;
    QelCursor cursor = nullptr;
    ReceiverEntry e;
    while (qel_GetNextReceiverEntry(&cursor, &e, 1) == QEL_FOUND) {
        std::size_t n = 0;
        while (n < sizeof e.name && e.name[n] != '\0') ++n;
        Rank rank = RankOf(key, FieldKey(e.name));
        Suggestion best{e.id, std::string(e.name, n), std::string(e.name, n), false, rank.whole};
        // The alias walk takes the first receiver with this id; a receiver
        // that shares its id with an earlier one is judged by its name alone.
        QelCursor aliases = nullptr;
        AliasEntry a;
        const bool ownAliases = seen.insert(e.id).second;
        while (ownAliases && qel_GetNextAliasEntry(e.id, &aliases, &a) == QEL_FOUND) {
            const Rank r = RankOf(key, FieldKey(a.text));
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
