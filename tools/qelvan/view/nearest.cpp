// The distances and the ranking of words; keys come from the library's own
// name-key code, linked into the tool, so that the two never disagree.
#include "view/nearest.h"

#include "base/ascii.h"
#include "catalogue/names.h"

#include <algorithm>
#include <vector>

namespace qelvan {

std::string SearchKey(const std::string& text) {
    char key[qel::kAliasLimit];
    return qel::MakeSearchKey(text.c_str(), qel::kAliasLimit, key);
}

namespace {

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

}  // namespace

std::size_t KeyDistance(const std::string& a, const std::string& b) {
    return EditDistance(a, b, false);
}

std::size_t PartDistance(const std::string& part, const std::string& whole) {
    return EditDistance(part, whole, true);
}

Nearness NearnessOf(const std::string& typed, const std::string& candidate) {
    return {PartDistance(typed, candidate), KeyDistance(typed, candidate)};
}

std::string NearestWord(const std::string& typed, const std::vector<std::string>& words,
                        std::size_t limit) {
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    for (const std::string& word : words) {
        const std::size_t d = KeyDistance(typed, word);
        if (best == nullptr || d < bestDistance) best = &word, bestDistance = d;
    }
    return best != nullptr && bestDistance <= limit ? *best : std::string();
}

}  // namespace qelvan
