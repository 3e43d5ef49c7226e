// Edits of a receiver.ini's bytes for the edit commands: each operation
// takes the catalogue's bytes and gives the new bytes, made by line edits
// that keep every other byte, with the records the library must read in
// them; VerifyEdit loads the new bytes through the library's loader and
// holds them to that.
#pragma once

#include "check/record.h"
#include "ini/profile_reader.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qelvan {

enum class EditStatus { kChanged, kUnchanged, kRefused };

struct Edit {
    EditStatus status = EditStatus::kRefused;
    std::string text;                 // kChanged: the new bytes
    std::string reason;               // kRefused: why; kUnchanged: what is so already
    std::vector<std::string> changes;  // kChanged: what was done, one line each
    // What the library must read in text: every receiver of the original in
    // list order, the named ones as changed, and then, for each receiver
    // added, a test of its record that says what is wrong ("" when nothing);
    // the manufacturers of the original, then those named in makersAdded.
    std::vector<ReceiverView> expected;
    std::vector<std::function<std::string(const ReceiverView&)>> added;
    std::vector<std::string> makersAdded;
};

// "" when the library reads edit.text as edit expects, with the home
// manufacturer's id unchanged from original; else what differs. Every
// answer a host gets about the receivers of the original (their lookups,
// the home walk, the lookups by old id) follows from these records.
std::string VerifyEdit(const std::string& original, const Edit& edit);

// Adds aliases to receivers in one edit of the file. Each key of aliases
// names a receiver as "show" takes it (its id, or its name or alias); each
// alias goes after the last key of the receiver's section as the next
// Alias<k>, with AliasN set (added when missing). An alias the receiver has
// already (case and blanks do not count) is left out; an alias that leads
// to another receiver, or one the library could not read back whole, is
// refused, and so is a receiver whose section another list entry shares.
Edit AddAliases(const std::string& bytes, const std::map<std::string, std::vector<std::string>>& aliases);

// Removes aliases of one receiver; the later aliases move down one key
// each, so their order is kept, and AliasN follows.
Edit RemoveAliases(const std::string& bytes, const std::string& receiver, const std::vector<std::string>& aliases);

// Sets Enabled in the receiver's section.
Edit SetEnabled(const std::string& bytes, const std::string& receiver, bool enabled);

struct NewReceiver {
    std::string name;
    std::string manufacturer;  // a listed manufacturer, as the library links them
    std::optional<int> id;     // default: the highest plus one
    std::optional<int> oldId;
    std::vector<std::string> aliases;
    bool l2 = false;
    bool disabled = false;
};

// A new entry at the end of [Receivers] and a new section at the end of the file.
Edit AddReceiver(const std::string& bytes, const NewReceiver& receiver);

// A manufacturer appended to [Manufacturers] as its next key, which is its
// id: id, when given, must be that key. A name listed already (as the
// library compares names) leaves the file unchanged; receivers that name
// the new manufacturer are linked to it.
Edit AddManufacturer(const std::string& bytes, const std::string& name, std::optional<int> id);

// Why the list of section, `length` entries long as the loader reads it,
// cannot take `count` more after it, or "": the new keys must be free, and
// the key after them must end the list as it does now, so that entries the
// library does not read behind a gap stay unread.
std::string ListGapProblem(const qel::ProfileFile& profile, const char* section, int length, std::size_t count);

}  // namespace qelvan
