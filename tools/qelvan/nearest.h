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
    std::size_t distance;
};

// Up to `count` receivers of the loaded catalogue (disabled ones included) whose
// name or alias, compared on the key the library compares, is nearest to `text`
// by edit distance; nearest first, ties in catalogue order, one entry per receiver.
std::vector<Suggestion> NearestReceivers(const std::string& text, std::size_t count = 3);

// The edit distance (insertions, deletions, substitutions) between two keys,
// ASCII letters compared without regard to case as the library compares them.
std::size_t KeyDistance(const std::string& a, const std::string& b);

// The key the library compares for a name-or-alias lookup of text.
std::string SearchKey(const std::string& text);

}  // namespace qelvan
