// Near misses, the tool's one "did you mean" ranking: the edit distance, the
// nearest of a list of words (commands, options, keys) and the catalogue's
// receivers whose name or alias comes closest to a text the library does
// not find.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qelvan {

struct Suggestion {
    int id;              // receiver id
    std::string name;    // receiver name as the library returns it
    std::string matched; // the name or alias text that was nearest
    bool via_alias;      // true when `matched` is an alias
    std::size_t distance; // edit distance between the keys of `text` and `matched`
};

// Up to `count` receivers of the loaded catalogue (disabled ones included) whose
// name or alias, compared on the key the library compares, is nearest to `text`:
// ranked by Nearness (so "NETR" finds "TRIMBLE NETR9"; `distance` is the
// whole), ties in catalogue order; one entry per receiver. Reads the
// catalogue through the library's exports.
std::vector<Suggestion> NearestReceivers(const std::string& text, std::size_t count = 3);

// How near a candidate is to a typed text, for ranking: first the edits that
// make the text a part of the candidate, then the edits to all of it.
struct Nearness {
    std::size_t part, whole;
    bool operator<(const Nearness& o) const {
        return part != o.part ? part < o.part : whole < o.whole;
    }
};
Nearness NearnessOf(const std::string& typed, const std::string& candidate);

// The "did you mean" of a command, an option or a key: the first of `words`
// nearest to `typed` as a whole (KeyDistance), or empty when even that one
// is more than `limit` edits away.
std::string NearestWord(const std::string& typed, const std::vector<std::string>& words,
                        std::size_t limit);

// The edit distance (insertions, deletions, substitutions) between two keys,
// ASCII letters compared without regard to case as the library compares them.
std::size_t KeyDistance(const std::string& a, const std::string& b);

// The fewest edits that turn `part` into some run of consecutive characters
// of `whole`, compared as KeyDistance compares; 0 when `whole` contains it.
std::size_t PartDistance(const std::string& part, const std::string& whole);

// The key the library compares for a name-or-alias lookup of text.
std::string SearchKey(const std::string& text);

}  // namespace qelvan
