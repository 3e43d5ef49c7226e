// Near misses: the catalogue's receivers whose name or alias comes closest
// to a text that the library does not find, for "did you mean" answers.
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
// first by the edits that make `text` a part of the key (so "NETR" finds
// "TRIMBLE NETR9"), then by the edit distance to the whole key (`distance`),
// ties in catalogue order; one entry per receiver.
std::vector<Suggestion> NearestReceivers(const std::string& text, std::size_t count = 3);

// The edit distance (insertions, deletions, substitutions) between two keys,
// ASCII letters compared without regard to case as the library compares them.
std::size_t KeyDistance(const std::string& a, const std::string& b);

// The fewest edits that turn `part` into some run of consecutive characters
// of `whole`, compared as KeyDistance compares; 0 when `whole` contains it.
std::size_t PartDistance(const std::string& part, const std::string& whole);

// The key the library compares for a name-or-alias lookup of text.
std::string SearchKey(const std::string& text);

}  // namespace qelvan
