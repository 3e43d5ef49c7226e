/*
 * Finds which known receiver a type text means, and gives its index in the list passed in, or
 * nothing. ConvincingMatch compares spellings first: the whole text by its loose key, then the
 * text without a trailing version token, through the caller's lookup and by loose key again. Only
 * if that fails is the first word tried as a manufacturer, with the same spelling match run on the
 * rest of the names. No state is kept between calls.
 */
#include "rinex/convincing.h"

#include "base/ascii.h"

#include <set>

namespace qelvan {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The one receiver whose name or alias has the loose key, or none.
std::optional<std::size_t> LooseMatch(const std::string& key, const std::vector<KnownReceiver>& receivers) {
    // An empty key would equal that of a name or alias holding nothing but blanks, '_' and '-'.
    if (key.empty()) return std::nullopt;
    std::set<std::size_t> matched;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        bool match = LooseKey(receivers[i].name) == key;
        for (const std::string& alias : receivers[i].aliases)
            match = match || LooseKey(alias) == key;
        if (match) matched.insert(i);
    }
    // A key shared by two receivers settles nothing, so neither is taken; one matching by both
    // name and alias still counts once.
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

// Digits and dots after an optional v, with one digit at least: "v2.10" and "5" pass, "v", "." and
// "2.1b" do not.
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

namespace {

// The text after its first blank-separated word, blanks around it removed.
std::string AfterFirstWord(const std::string& text, std::string* first) {
    std::size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) ++b;
    std::size_t e = b;
    while (e < text.size() && !IsBlank(text[e])) ++e;
    if (first != nullptr) *first = text.substr(b, e - b);
    while (e < text.size() && IsBlank(text[e])) ++e;
    std::size_t end = text.size();
    while (end > e && IsBlank(text[end - 1])) --end;
    // Empty when the text has a single word or none.
    return text.substr(e, end - e);
}

bool FoldedEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (qel::FoldAscii(a[i]) != qel::FoldAscii(b[i])) return false;
    return true;
}

std::optional<std::size_t> SpellingMatch(const std::string& type, const std::vector<KnownReceiver>& receivers,
                                         const LibraryLookup& lookup);

// The type's first word names a listed manufacturer, and the rest spells
// the rest of the name of one of its receivers.
std::optional<std::size_t> MakerMatch(const std::string& type, const std::vector<KnownReceiver>& receivers) {
    std::string maker;
    const std::string rest = AfterFirstWord(type, &maker);
    if (rest.empty()) return std::nullopt;
    // rests[k] is the shortened name of receivers[at[k]], so both vectors must grow together.
    std::vector<KnownReceiver> rests;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        if (receivers[i].manufacturer.empty() || !FoldedEqual(maker, receivers[i].manufacturer)) continue;
        const std::string own = AfterFirstWord(receivers[i].name, nullptr);
        if (own.empty()) continue;
        rests.push_back({own, {}, {}});
        at.push_back(i);
    }
    // The caller's lookup is kept out here: the index wanted is one into rests.
    const std::optional<std::size_t> m =
        SpellingMatch(rest, rests, [](const std::string&) { return std::optional<std::size_t>(); });
    if (!m) return std::nullopt;
    return at[*m];
}

std::optional<std::size_t> SpellingMatch(const std::string& type, const std::vector<KnownReceiver>& receivers,
                                         const LibraryLookup& lookup) {
    // The whole text goes first, so that a name ending in a number is not cut as if that were a
    // version.
    if (std::optional<std::size_t> whole = LooseMatch(LooseKey(type), receivers)) return whole;
    std::size_t end = type.size();
    while (end > 0 && IsBlank(type[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && !IsBlank(type[start - 1])) --start;
    if (start == 0 || !IsVersionToken(type.substr(start, end - start))) return std::nullopt;
    std::size_t restEnd = start;
    while (restEnd > 0 && IsBlank(type[restEnd - 1])) --restEnd;
    const std::string rest = type.substr(0, restEnd);
    // Reached by a text such as " 5.3", a version with only blanks before it.
    if (rest.empty()) return std::nullopt;
    if (std::optional<std::size_t> found = lookup(rest)) return found;
    return LooseMatch(LooseKey(rest), receivers);
}

}  // namespace

std::optional<std::size_t> ConvincingMatch(const std::string& type,
                                           const std::vector<KnownReceiver>& receivers,
                                           const LibraryLookup& lookup) {
    if (std::optional<std::size_t> spelt = SpellingMatch(type, receivers, lookup)) return spelt;
    // With manufacturer "Acme" and name "ACM X1", the type "Acme X1 2.0" matches only here: "X1
    // 2.0" loses its version and equals "X1".
    return MakerMatch(type, receivers);
}

}  // namespace qelvan
