// The checker's view of how the library reads a catalogue: the loader's
// limits and texts, the keys it forms, how it splits and reads numbers, and
// the wording the findings share. Internal to check/.
#pragma once

#include "check/record.h"

#include "catalogue/limits.h"
#include "catalogue/loader.h"
#include "qelvan32.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvan::checker {

// How the library reads the file: the loader's limits.
constexpr int kValueSize = qel::kValueSize;  // every text value: 127 characters count
// An integer read converts what a string read of this size gives: its first
// 29 characters (the profile functions' own limit).
constexpr int kIntReadSize = 30;
constexpr std::size_t kNameWidth = sizeof(ReceiverEntry::name);
constexpr std::size_t kAliasWidth = sizeof(AliasEntry::text);
constexpr int kLastListKey = qel::kMaxListEntries - 1;
constexpr int kParmCount = sizeof(ReceiverEntry::parms) / sizeof(double);
constexpr int kRowValues = sizeof(ExtendedObsParms::rows[0]) / sizeof(double);
constexpr std::size_t kMaxListed = 5;  // names quoted in one message before "..."

// The loader's section names, keys and defaults.
inline const qel::LoadTexts& Texts() { return LoaderTexts(); }

inline const char* const kReceivers = Texts().receivers;
inline const char* const kManufacturers = Texts().manufacturers;
inline const char* const kUnknown = Texts().unknown;
inline const char* const kHomeKey = Texts().home;

// ---- Name keys: the library's own ----

// The key of a stored field: the text cut to the field's width.
std::string FieldKey(const std::string& text, std::size_t width);
// The key a search makes from its text: at most limit - 1 bytes count.
std::string SearchKey(const std::string& text, std::size_t limit);
// Name keys, section names and key names all match with ASCII case folded.
bool NamesEqual(std::string_view a, std::string_view b);

// ---- Key names ----

// The number of a list key as "%d" writes it (no sign, no leading zero), or
// -1 for any other text.
int ListIndex(std::string_view s);
bool AllDigits(std::string_view s);
// "Alias<N>" -> N; -1 for an alias-like key the library never forms
// ("Alias01"); -2 for any other key.
int AliasIndex(std::string_view name);
// "Parms<r>" for r 0 to 9 -> r; -1 for "Parms10", "Parms01" and the like;
// -2 for any other key.
int RowIndex(std::string_view name);
// The receiver key a misspelt one most likely meant, or "".
std::string NearestReceiverKey(std::string_view name);

// ---- Numbers ----

// A list value's tokens, as the loader splits it.
std::vector<std::string> SplitList(const std::string& value);

// How the library reads a token: its number, and whether the number's form
// covers the token (trailing blanks aside) or the rest is ignored.
struct TokenReading {
    double value = 0.0;
    bool whole = false;
};
TokenReading ReadToken(const std::string& token);

// A whole number as written in decimal ("-12", "+7"), or nothing.
std::optional<long long> DecimalInteger(const std::string& text);

// ---- Wording ----

// "Alias1, Alias3, Alias4" with at most kMaxListed names, then "...".
// total is how many there are, when names holds only the first of them.
std::string NameList(const std::vector<std::string>& names, std::size_t total = 0);
std::string TrimRight(std::string text);
std::string Plural(std::size_t n, const char* one, const char* many);

}  // namespace qelvan::checker
