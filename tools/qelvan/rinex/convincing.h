// When a receiver type that the library does not find is surely another
// spelling of a receiver the catalogue has: the one case in which the tool
// advises making it an alias rather than adding a new receiver.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qelvan {

// A receiver as the rule sees it: its name, the aliases it holds and the
// name of the listed manufacturer it is linked to ("" when none is).
struct KnownReceiver {
    std::string name;
    std::vector<std::string> aliases;
    std::string manufacturer;
};

// The position in the list of the receiver that the library's name-or-alias
// lookup finds for a text, or none.
using LibraryLookup = std::function<std::optional<std::size_t>(const std::string&)>;

// The text upper-cased with its blanks, '_' and '-' removed:
// "Trimble-NetR9" and "TRIMBLE_NETR9" both give "TRIMBLENETR9".
std::string LooseKey(const std::string& text);

// Whether a token is a version: digits and dots, at least one digit, after
// an optional leading 'v' or 'V' ("5.45", "v3.0.6.4").
bool IsVersionToken(const std::string& token);

// The receiver that type names convincingly: the one receiver whose name or
// an alias has the type's loose key; or else, when the type's last
// blank-separated token is a version, the receiver that the rest names
// through the library's lookup or by the loose key; or else, when the
// type's first word is (case folded) the name of a listed manufacturer, the
// one receiver of that manufacturer whose name after its own first word the
// rest of the type spells so ("SEPTENTRIO POLARX5" for "SEPT POLARX5").
// None when no receiver, or more than one, matches so.
std::optional<std::size_t> ConvincingMatch(const std::string& type,
                                           const std::vector<KnownReceiver>& receivers,
                                           const LibraryLookup& lookup);

}  // namespace qelvan
