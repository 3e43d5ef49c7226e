// The checker's rules of reading, as the library's loader applies them.
#include "check/rules.h"

#include "view/nearest.h"

#include "catalogue/names.h"
#include "catalogue/numbers.h"

#include <algorithm>

namespace qelvan::checker {

// ---- Name keys: the library's own ----------------------------------------

// The key of a stored field: the text cut to the field's width.
std::string FieldKey(const std::string& text, std::size_t width) {
    std::vector<char> key(width + 1);
    qel::MakeFieldKey(text.c_str(), width, key.data());
    return key.data();
}

// The key a search makes from its text: at most limit - 1 bytes count.
std::string SearchKey(const std::string& text, std::size_t limit) {
    std::vector<char> key(limit);
    return qel::MakeSearchKey(text.c_str(), static_cast<int>(limit), key.data());
}

// Name keys, section names and key names all match with ASCII case folded.
bool NamesEqual(std::string_view a, std::string_view b) {
    return qel::NamesEqual(std::string(a).c_str(), std::string(b).c_str());
}

// ---- Key names -------------------------------------------------------------

// The number of a list key as "%d" writes it (no sign, no leading zero), or
// -1 for any other text.
int ListIndex(std::string_view s) {
    if (s.empty() || s.size() > 5 || (s.size() > 1 && s[0] == '0')) return -1;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n <= kLastListKey ? n : -1;
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasStem(std::string_view name, std::string_view stem) {
    return name.size() > stem.size() && NamesEqual(name.substr(0, stem.size()), stem);
}

// "Alias<N>" -> N; -1 for an alias-like key the library never forms
// ("Alias01"); -2 for any other key.
int AliasIndex(std::string_view name) {
    const std::string_view stem = Texts().alias;
    if (!HasStem(name, stem)) return -2;
    std::string_view rest = name.substr(stem.size());
    if (!AllDigits(rest)) return -2;
    return ListIndex(rest);
}

// "Parms<r>" for r 0 to 9 -> r; -1 for "Parms10", "Parms01" and the like;
// -2 for any other key.
int RowIndex(std::string_view name) {
    const std::string_view stem = Texts().parms;
    if (!HasStem(name, stem)) return -2;
    std::string_view rest = name.substr(stem.size());
    if (!AllDigits(rest)) return -2;
    return rest.size() == 1 ? rest[0] - '0' : -1;
}

// The receiver key a misspelt one most likely meant, or "".
std::string NearestReceiverKey(std::string_view name) {
    // The keys of a receiver's section.
    static const std::vector<std::string> keys = {
        Texts().rxId,      Texts().oldRxId,        Texts().aliasN,  Texts().manufacturer,
        Texts().l2,        Texts().enabled,        Texts().parms,   Texts().bbNgsCode,
        Texts().bbManufacturer, Texts().bbModel,   Texts().bbType};
    return NearestWord(std::string(name), keys, 2);
}

// ---- Numbers ---------------------------------------------------------------

// A list value's tokens, as the loader splits it.
std::vector<std::string> SplitList(const std::string& value) {
    std::vector<std::string> tokens;
    const char* p = value.c_str();
    const char* start = nullptr;
    std::size_t len = 0;
    while (qel::NextNumberToken(p, start, len))
        tokens.emplace_back(start, len);
    return tokens;
}

TokenReading ReadToken(const std::string& token) {
    std::size_t used = 0;
    TokenReading reading;
    reading.value = qel::ReadNumber(token.data(), token.size(), &used);
    reading.whole = used > 0 && std::all_of(token.begin() + static_cast<std::ptrdiff_t>(used),
                                            token.end(), [](char c) {
                                                return c == ' ' || (c >= 9 && c <= 13);
                                            });
    return reading;
}

// A whole number as written in decimal ("-12", "+7"), or nothing.
std::optional<long long> DecimalInteger(const std::string& text) {
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (!AllDigits(std::string_view(text).substr(i))) return std::nullopt;
    long long v = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        v = v * 10 + (text[k] - '0');
        if (v > 1000000000000LL) break;  // far out of range already
    }
    return text[0] == '-' ? -v : v;
}

// "Alias1, Alias3, Alias4" with at most kMaxListed names, then "...".
// total is how many there are, when names holds only the first of them.
std::string NameList(const std::vector<std::string>& names, std::size_t total) {
    total = std::max(total, names.size());
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kMaxListed; ++i) {
        if (i > 0) out += ", ";
        out += names[i];
    }
    if (total > kMaxListed) out += ", ... (" + std::to_string(total) + " in all)";
    return out;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace qelvan::checker
