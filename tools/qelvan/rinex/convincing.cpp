/*
 * Decides whether an unknown receiver type is surely another spelling of a known one.
 * ConvincingMatch first compares the whole type by loose key, then drops one version from its end
 * and tries the rest, through the caller's lookup and again by loose key. A key that fits several
 * receivers settles nothing.
 */
#include "rinex/convincing.h"

#include "base/ascii.h"

#include <set>

namespace qelvan {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The one receiver whose name or alias has the loose key, or none.
std::optional<std::size_t> LooseMatch(const std::string& key, const std::vector<KnownReceiver>& receivers) {
    // A type of separators only has an empty key, which would equal that of any such name.
    if (key.empty()) return std::nullopt;
    // Holds receiver indices, so one that matches by both name and alias counts once.
    std::set<std::size_t> matched;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        bool match = LooseKey(receivers[i].name) == key;
        for (const std::string& alias : receivers[i].aliases)
            match = match || LooseKey(alias) == key;
        if (match) matched.insert(i);
    }
    if (matched.size() != 1) return std::nullopt;
    return *matched.begin();
}

}  // namespace

std::string LooseKey(const std::string& text) {
    std::string key;
    for (char c : text)
        if (!IsBlank(c) && c != '_' && c != '-') key += qel::FoldAscii(c);
    return key;
}

// Accepts "4.87" and "v2"; refuses "v", "." and "1.2b".
bool IsVersionToken(const std::string& token) {
    const std::size_t start = !token.empty() && (token[0] == 'v' || token[0] == 'V') ? 1 : 0;
    bool digit = false;
    for (std::size_t i = start; i < token.size(); ++i) {
        if (token[i] >= '0' && token[i] <= '9')
            digit = true;
        else if (token[i] != '.')
            return false;
    }
    return digit;
}

std::optional<std::size_t> ConvincingMatch(const std::string& type,
                                           const std::vector<KnownReceiver>& receivers,
                                           const LibraryLookup& lookup) {
    // Goes first because a name may end in a number: a known "ABC 12" must match whole, not lose
    // its "12" as a version.
    if (std::optional<std::size_t> whole = LooseMatch(LooseKey(type), receivers)) return whole;
    std::size_t end = type.size();
    while (end > 0 && IsBlank(type[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !IsBlank(type[start - 1])) --start;
    // A single word has nothing before it to look up.
    if (start == 0 || !IsVersionToken(type.substr(start, end - start))) return std::nullopt;
    std::size_t restEnd = start;
    while (restEnd > 0 && IsBlank(type[restEnd - 1])) --restEnd;
    // "ABC 12 4.87" leaves "ABC 12".
    const std::string rest = type.substr(0, restEnd);
    if (rest.empty()) return std::nullopt;
    if (std::optional<std::size_t> found = lookup(rest)) return found;
    return LooseMatch(LooseKey(rest), receivers);
}

}  // namespace qelvan
