// The catalogue as the library's exports show it: walks over its lists and
// the records as JSON, shared by the commands and the export.
#pragma once

#include "qelvan32.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qelvan {

using json = nlohmann::ordered_json;

std::vector<ReceiverEntry> Receivers(bool includeDisabled, bool homeOnly);
std::vector<ManufacturerEntry> Manufacturers();
std::vector<AliasEntry> Aliases(short id);

// The home manufacturer's id as the library uses it. The interface does not
// expose it; the home walk shows it through any receiver it returns.
std::optional<short> HomeManufacturerId();

// The receiver that the library answers for e's id when that is another,
// listed earlier: the aliases, Blue Book descriptors and extended rows that
// the library gives for the id are then that receiver's, and e's own cannot
// be read.
std::optional<ReceiverEntry> EarlierWithSameId(const ReceiverEntry& e);

// The alias through which a name-or-alias lookup of text found e, or none
// when it matched the name. An alias of a receiver that shares its id with
// an earlier one cannot be read: the text is then unknown (empty).
std::optional<std::string> MatchedAlias(const std::string& text, const ReceiverEntry& e);

// Whether the receiver's manufacturer text names a listed manufacturer (the
// library links it to manufacturer 0 when it does not).
bool ManufacturerMatched(const ReceiverEntry& e);

bool Enabled(const ReceiverEntry& e);
bool HasL2(const ReceiverEntry& e);
std::string Name(const ReceiverEntry& e);

// JSON has no infinity, and the library stores one for a number too large
// for a double; such values are written as the strings "inf" and "-inf"
// (the text output's spelling) so that they do not turn into null.
json NumbersJson(const double* values, int n);
json ReceiverJson(const ReceiverEntry& e);
json AliasJson(const AliasEntry& a);
json BlueBookJson(const BlueBookEntry& b);

}  // namespace qelvan
