// Receivers are found, and names compared, on the records the library's
// loader builds from the bytes (record.h), with the library's own name keys;
// every text changes through LineEdits.
#include "edit/edits.h"

#include "catalogue/limits.h"
#include "catalogue/loader.h"
#include "catalogue/names.h"
#include "files/line_edits.h"
#include "view/nearest.h"
#include "text.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace qelvan {

namespace {

// The top of a short, the type in which the records keep ids and alias counts. Larger values must
// be refused before the casts below, or they would wrap.
constexpr int kHighestId = 32767;
constexpr char kNo[] = "No";

bool SameKey(const std::string& a, const std::string& b) { return qel::NamesEqual(a.c_str(), b.c_str()); }

// Strips blanks and tabs but not line breaks, so TextProblem still sees a break at either end and
// refuses it. Text of blanks alone gives "".
std::string Trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string NameOf(const ReceiverView& v) { return FieldText(v.entry.name); }

// The catalogue as the loader reads it.
struct Loaded {
    explicit Loaded(const std::string& bytes) {
        profile.LoadFromMemory(bytes.data(), bytes.size());
        views = ViewReceivers(profile);
    }
    qel::ProfileFile profile;
    // A position in this vector is the receiver number used by the edits below, and is shown to
    // the user as the list entry.
    std::vector<ReceiverView> views;

    // The receiver a lookup by name or alias finds, or -1.
    int ByKey(const std::string& key) const {
        // Blank text finds nothing, even if some record has an empty key.
        if (key.empty()) return -1;
        // List order decides, not names before aliases: an alias of entry 2 is found ahead of the
        // name of entry 5.
        for (std::size_t i = 0; i < views.size(); ++i) {
            if (SameKey(views[i].nameKey, key)) return static_cast<int>(i);
            for (const std::string& a : views[i].aliasKeys)
                if (SameKey(a, key)) return static_cast<int>(i);
        }
        return -1;
    }

    // The receiver named as "show" takes it: a number is an id first, then
    // a name or alias.
    int Resolve(const std::string& text, std::string* error) const {
        const std::string t = Trimmed(text);
        int found = -1;
        const std::size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
        // Needs at least one digit after an optional sign. The limit of 7 characters keeps
        // std::stol far from overflow; longer digit strings are treated as names.
        if (t.size() > sign && t.size() <= 7 && t.find_first_not_of("0123456789", sign) == std::string::npos) {
            const long id = std::stol(t);
            // The range covers both the signed and the unsigned reading of a 16-bit id, and the
            // cast brings them together: 40000 is compared as 40000 - 65536 = -25536, so either
            // form finds the same receiver.
            if (id >= -32768 && id <= 65535)
                for (std::size_t i = 0; i < views.size() && found < 0; ++i)
                    if (views[i].entry.id == static_cast<short>(id)) found = static_cast<int>(i);
        }
        // A number that is no receiver's id is tried as a name or alias, so a receiver known by
        // digits can still be reached.
        if (found < 0) found = ByKey(SearchKey(t));
        if (found < 0) *error = "there is no receiver " + Quoted(text) + " in the catalogue";
        return found;
    }

    // "" when an edit of receiver i's section changes receiver i alone;
    // else the refusal, naming the list entries that share it.
    std::string Shared(int i) const {
        const std::string name = NameOf(views[static_cast<std::size_t>(i)]);
        const std::size_t section = profile.SectionNumber(name.c_str());
        std::string others;
        for (std::size_t j = 0; j < views.size(); ++j) {
            if (static_cast<int>(j) == i) continue;
            const std::string other = NameOf(views[j]);
            // Entries share when they lead to the same section number. When receiver i has no
            // section yet (0), entries with an equal name key count as sharing, because an append
            // would create the section under that name.
            const bool same = section != 0 ? profile.SectionNumber(other.c_str()) == section
                                           : SameKey(views[j].nameKey, views[static_cast<std::size_t>(i)].nameKey);
            if (same) others += (others.empty() ? "" : ", ") + std::to_string(j) + "=" + other;
        }
        if (others.empty()) return "";
        return "the section [" + name + "] of receiver " + Quoted(name) + " (list entry " + std::to_string(i) +
               ") is read also by the list entries " + others +
               " of [Receivers]: an edit of it would change them all; give each its own section first";
    }
};

// Why text cannot be a name or alias (stored in a field of width bytes,
// qel::kNameLimit or qel::kAliasLimit) that a lookup by name or alias with
// the same text finds, or "".
std::string TextProblem(const std::string& text, int width, const char* what) {
    // The search key is tested rather than the text, since the key is what a lookup compares.
    if (SearchKey(text).empty()) return std::string("an empty ") + what;
    // Comes before the control byte test so that a line break gets its own message, which does not
    // quote the text.
    if (text.find_first_of("\r\n") != std::string::npos) return std::string("a ") + what + " with a line break";
    if (HasControlByte(text))
        return std::string("the ") + what + " " + Quoted(text) + ": it holds a control byte, which no RINEX header can carry";
    if (text[0] == '.')
        return std::string("the ") + what + " " + Quoted(text) + ": a value that starts with '.' ends a list";
    if (text.size() > static_cast<std::size_t>(width))
        return std::string("the ") + what + " " + Quoted(text) + " is longer than the " + std::to_string(width) +
               " characters the library keeps";
    // The loader keys the whole field, a lookup only the first
    // kAliasLimit - 1 characters of its text, blanks counted.
    std::vector<char> key(static_cast<std::size_t>(width) + 1);
    // Builds the key the loader would store, to set against the one a lookup would make. The
    // buffer is one byte longer than the field to leave room for the closing zero.
    qel::MakeFieldKey(text.c_str(), static_cast<std::size_t>(width), key.data());
    // An alias of exactly kAliasLimit characters passes the width test above, but a lookup drops
    // its last character; if the two keys then differ, it is refused here. Blanks inside the text
    // use up the same allowance.
    if (!SameKey(key.data(), SearchKey(text)))
        return std::string("the ") + what + " " + Quoted(text) + " has " + std::to_string(text.size()) +
               " characters, and a lookup keeps only the first " + std::to_string(qel::kAliasLimit - 1) +
               " of its text, blanks counted, so none would find it by this text";
    return "";
}

// Builds the record the loader should produce for an alias line, for VerifyEdit to compare. The
// entry starts zeroed, so a short text is followed by zeros; a text as long as the field leaves no
// closing zero, which is why it is read back through FieldText.
AliasEntry MakeAlias(short receiverId, int index, const std::string& text) {
    AliasEntry a{};
    a.receiverId = receiverId;
    a.index = static_cast<short>(index);
    std::memcpy(a.text, text.data(), std::min(text.size(), sizeof a.text));
    return a;
}

Edit Refuse(std::string reason) {
    Edit e;
    e.status = EditStatus::kRefused;
    e.reason = std::move(reason);
    return e;
}

// Numbers start at 0: a section whose count is 2 has the keys for 0 and 1, and the next alias
// added takes 2.
std::string AliasKey(int n) { return std::string(LoaderTexts().alias) + std::to_string(n); }

std::string Describe(const ReceiverView& v, std::size_t i) {
    return "receiver " + Quoted(NameOf(v)) + " (list entry " + std::to_string(i) + ")";
}

// Order matters: the same aliases under other numbers are not the same list.
bool SameAliases(const std::vector<AliasEntry>& a, const std::vector<AliasEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].receiverId != b[i].receiverId || a[i].index != b[i].index || FieldText(a[i].text) != FieldText(b[i].text))
            return false;
    return true;
}

// What of the record differs, or "".
std::string Difference(const ReceiverView& want, const ReceiverView& got) {
    // Compares raw bytes, padding included. That works because expected records start as copies of
    // what the loader built, and the edits change single fields in them; a field must therefore be
    // set exactly as the loader will store it. Aliases are compared by value instead, since the
    // edits build new entries for them. The name keys and alias keys of the view are not compared.
    if (std::memcmp(&want.entry, &got.entry, sizeof want.entry) != 0) return "its entry";
    if (!SameAliases(want.aliases, got.aliases)) return "its aliases";
    if (std::memcmp(&want.blueBook, &got.blueBook, sizeof want.blueBook) != 0) return "its Blue Book descriptors";
    if (std::memcmp(&want.extended, &got.extended, sizeof want.extended) != 0) return "its extended rows";
    return "";
}

}  // namespace

// Tells why count entries cannot be appended to a numbered list that now reads length entries, or
// "". With keys 0, 1, 2 and 4 the length is 3: adding key 3 would close the gap and bring key 4
// into the list, which nobody asked for, so the append is refused.
std::string ListGapProblem(const qel::ProfileFile& profile, const char* section, int length, std::size_t count) {
    if (count == 0) return "";
    const std::string list = "the catalogue's [" + std::string(section) + "] list ends before key " +
                             std::to_string(length);
    // A key to be added must not exist yet. One can be there unread when its value is what ended
    // the list.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = std::to_string(length + static_cast<int>(i));
        if (profile.FindEntry(section, key) != nullptr)
            return list + " but has a key " + key + " later; mend the list first ('qelvan check' shows it)";
    }
    const int next = length + static_cast<int>(count);
    char value[qel::kValueSize];
    // The key after the new entries must be absent or itself end the list. GetString is given the
    // end mark as its default, so an absent key and an end mark look alike, and the comma operator
    // runs it before the first character is tested. A key at the list limit or beyond is not
    // looked at.
    if (next < qel::kMaxListEntries &&
        (profile.GetString(section, std::to_string(next).c_str(), LoaderTexts().listEnd, value, sizeof value),
         value[0] != LoaderTexts().listEnd[0]))
        return list + " and has a key " + std::to_string(next) + " after the gap, which the library " +
               "does not read: the " + std::to_string(count) + " entries added would make it read; " +
               "mend the list first ('qelvan check' shows it)";
    return "";
}

// Loads both texts and demands that the edited one read exactly as planned: the expected receivers
// in order, then the added ones, the same home manufacturer, and the old manufacturers followed by
// the new. Side effects on other receivers are caught this way too. The original serves only for
// the manufacturer part; the receivers are held against edit.expected.
std::string VerifyEdit(const std::string& original, const Edit& edit) {
    qel::ProfileFile before, after;
    before.LoadFromMemory(original.data(), original.size());
    after.LoadFromMemory(edit.text.data(), edit.text.size());
    const std::vector<ReceiverView> got = ViewReceivers(after);
    const std::size_t want = edit.expected.size() + edit.added.size();
    // Must come first: once the sizes agree, the indexes into got in both loops below are in
    // range.
    if (got.size() != want)
        return "the library would read " + std::to_string(got.size()) + " receivers, not " + std::to_string(want);
    for (std::size_t i = 0; i < edit.expected.size(); ++i)
        if (const std::string d = Difference(edit.expected[i], got[i]); !d.empty())
            return Describe(edit.expected[i], i) + " would read otherwise: " + d;
    // An added receiver has no earlier record to copy and compare, so the edit supplies a function
    // that judges the record read and returns what is wrong with it, or "".
    for (std::size_t k = 0; k < edit.added.size(); ++k)
        if (const std::string d = edit.added[k](got[edit.expected.size() + k]); !d.empty())
            return "the receiver added as list entry " + std::to_string(edit.expected.size() + k) + " " + d;
    const LoadRecord was(before), is(after);
    if (was.Home() != is.Home()) return "the home manufacturer would change";
    std::vector<std::string> makers;
    for (const qel::ManufacturerNode* m = was.Manufacturers(); m != nullptr; m = m->next) makers.push_back(FieldText(m->entry.name));
    // New manufacturers are expected behind the old ones, in the order added.
    makers.insert(makers.end(), edit.makersAdded.begin(), edit.makersAdded.end());
    std::size_t n = 0;
    // The id must equal the position: after three old manufacturers an added one must read as id
    // 3. The size test comes first so that makers[n] is not read past its end.
    for (const qel::ManufacturerNode* m = is.Manufacturers(); m != nullptr; m = m->next, ++n)
        if (n >= makers.size() || m->entry.id != static_cast<short>(n) || FieldText(m->entry.name) != makers[n])
            return "the manufacturer " + Quoted(FieldText(m->entry.name)) + " (id " + std::to_string(m->entry.id) +
                   ") would not be as expected";
    // The loop refuses a manufacturer too many; this finds one too few.
    if (n != makers.size()) return "the library would read " + std::to_string(n) + " manufacturers, not " + std::to_string(makers.size());
    return "";
}

// Works in two passes. The first resolves the receivers and checks every text without touching the
// file's lines; the second plans the new lines and the records expected from them. One refusal
// drops the whole batch, while an alias its receiver already has is only noted and left out.
Edit AddAliases(const std::string& bytes, const std::map<std::string, std::vector<std::string>>& aliases) {
    const Loaded cat(bytes);
    std::map<int, std::vector<std::string>> adding;  // receiver -> texts, in the order given
    std::map<std::string, int> batch;                // folded key -> receiver, of the texts added
    std::vector<std::string> already;
    // Two keys of the map may mean one receiver, say its id and its name; their texts then gather
    // under the same position in adding.
    for (const auto& [receiver, texts] : aliases) {
        std::string error;
        const int i = cat.Resolve(receiver, &error);
        if (i < 0) return Refuse(error);
        if (const std::string shared = cat.Shared(i); !shared.empty()) return Refuse(shared);
        const ReceiverView& v = cat.views[static_cast<std::size_t>(i)];
        for (const std::string& given : texts) {
            const std::string text = Trimmed(given);
            if (const std::string p = TextProblem(text, qel::kAliasLimit, "alias"); !p.empty())
                return Refuse("cannot add " + p);
            // Folded because the batch map compares keys byte by byte, where ByKey goes through
            // the library's comparison.
            const std::string key = Folded(SearchKey(text));
            const int owner = cat.ByKey(key);
            const auto earlier = batch.find(key);
            // Covers both an alias in the catalogue and one met earlier in this call: the same
            // text given twice for one receiver is added once and noted once.
            if (owner == i || (earlier != batch.end() && earlier->second == i)) {
                already.push_back(Quoted(NameOf(v)) + " has " + Quoted(text) + " already");
                continue;
            }
            // The catalogue is asked before the batch; -1 means that nobody has the key. An alias
            // must lead to one receiver, as a lookup stops at the first match.
            const int other = owner >= 0 ? owner : earlier != batch.end() ? earlier->second : -1;
            if (other >= 0)
                return Refuse("the alias " + Quoted(text) + " leads to " +
                              Describe(cat.views[static_cast<std::size_t>(other)], static_cast<std::size_t>(other)) +
                              " already; remove it there first");
            batch.emplace(key, i);
            adding[i].push_back(text);
        }
    }
    if (adding.empty()) {
        Edit e;
        e.status = EditStatus::kUnchanged;
        for (const std::string& a : already) e.reason += (e.reason.empty() ? "" : "; ") + a;
        return e;
    }
    Edit e;
    // Starts from all receivers as they read now, so those not edited are required to stay as they
    // are.
    e.expected = cat.views;
    // The line numbers used below come from the profile as first read, also after earlier
    // receivers in this loop were edited, so LineEdits must take them as lines of the original
    // text.
    LineEdits edits(bytes);
    for (const auto& [i, texts] : adding) {
        ReceiverView& v = e.expected[static_cast<std::size_t>(i)];
        const std::string section = NameOf(v);
        const int n = v.entry.aliasCount;
        if (n < 0) return Refuse("the AliasN of [" + section + "] is negative; mend it first");
        // The new count has to fit a short: with 32766 aliases one more is accepted and two are
        // refused.
        if (n + static_cast<long>(texts.size()) > kHighestId)
            return Refuse("[" + section + "] cannot take " + std::to_string(texts.size()) + " more aliases");
        std::vector<std::string> lines;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const int number = n + static_cast<int>(k);
            // A line with this number is in the section although the count stops before it.
            // Appending would leave two lines with one key, so the edit is refused instead.
            if (cat.profile.FindEntry(section, AliasKey(number)) != nullptr)
                return Refuse("[" + section + "] has a key " + AliasKey(number) + " that the library does not read "
                              "now (AliasN is " + std::to_string(n) + "); mend it first ('qelvan check' shows it)");
            lines.push_back(AliasKey(number) + "=" + texts[k]);
            v.aliases.push_back(MakeAlias(v.entry.id, number, texts[k]));
            e.changes.push_back("added the alias " + Quoted(texts[k]) + " to " + Quoted(section) + " as " +
                                AliasKey(number));
        }
        // The count and the alias entries must change together, as VerifyEdit compares both with
        // what the loader reads.
        v.entry.aliasCount = static_cast<short>(n + static_cast<int>(texts.size()));
        // AliasN's value where it has one, else a line before the aliases
        // (in one append, which also makes a section that is not there).
        const qel::ProfileFile::Entry* count = cat.profile.FindEntry(section, LoaderTexts().aliasN);
        // A key that stands there without a value counts as missing, as there is nothing to
        // replace. A section with no count that gets two aliases receives three lines: the count
        // of 2, then the aliases 0 and 1.
        const bool replaced = count != nullptr && count->hasValue;
        if (!replaced) lines.insert(lines.begin(), std::string(LoaderTexts().aliasN) + "=" + std::to_string(v.entry.aliasCount));
        if ((replaced && !edits.ReplaceValue(count->line, std::to_string(v.entry.aliasCount))) ||
            !edits.AppendToSection(section, lines))
            return Refuse("cannot edit [" + section + "] by line");
    }
    for (const std::string& a : already) e.changes.push_back("left out: " + a);
    e.status = EditStatus::kChanged;
    e.text = edits.Result();
    return e;
}

// Takes aliases out and closes the gaps in their numbering. Texts that are not aliases of the
// receiver are noted and left out; the edit is unchanged only when none matches.
Edit RemoveAliases(const std::string& bytes, const std::string& receiver, const std::vector<std::string>& aliases) {
    const Loaded cat(bytes);
    std::string error;
    const int i = cat.Resolve(receiver, &error);
    if (i < 0) return Refuse(error);
    if (const std::string shared = cat.Shared(i); !shared.empty()) return Refuse(shared);
    const ReceiverView& v = cat.views[static_cast<std::size_t>(i)];
    const std::string section = NameOf(v);
    // A set, so that an alias given twice is removed once and lowers the count once.
    std::set<std::size_t> gone;
    std::vector<std::string> missing;
    for (const std::string& given : aliases) {
        const std::string key = SearchKey(given);
        bool found = false;
        // Does not stop at the first match: if several aliases have an equal key they all go, or a
        // lookup by that text would still find the receiver.
        for (std::size_t m = 0; m < v.aliases.size(); ++m)
            if (!key.empty() && SameKey(v.aliasKeys[m], key)) gone.insert(m), found = true;
        if (!found) missing.push_back(Quoted(section) + " has no alias " + Quoted(given));
    }
    Edit e;
    if (gone.empty()) {
        e.status = EditStatus::kUnchanged;
        for (const std::string& m : missing) e.reason += (e.reason.empty() ? "" : "; ") + m;
        return e;
    }
    // The texts kept move down onto the first keys, in order; the lines of
    // the last keys go.
    std::vector<std::string> kept;
    for (std::size_t m = 0; m < v.aliases.size(); ++m)
        if (!gone.count(m)) kept.push_back(FieldText(v.aliases[m].text));
    LineEdits edits(bytes);
    e.expected = cat.views;
    ReceiverView& want = e.expected[static_cast<std::size_t>(i)];
    want.aliases.clear();
    for (std::size_t m = 0; m < v.aliases.size(); ++m) {
        const qel::ProfileFile::Entry* line = cat.profile.FindEntry(section, AliasKey(v.aliases[m].index));
        if (line == nullptr) return Refuse("cannot find the line of " + AliasKey(v.aliases[m].index) + " in [" + section + "]");
        // A text that does not move skips ReplaceValue, so its line keeps its exact bytes. Lines
        // past the end of kept are the ones to remove.
        const bool ok = m < kept.size() ? (kept[m] == FieldText(v.aliases[m].text) || edits.ReplaceValue(line->line, kept[m]))
                                        : edits.RemoveLine(line->line);
        if (!ok) return Refuse("cannot edit [" + section + "] by line");
        // The expected entry pairs the number of this slot with the text that moved into it.
        if (m < kept.size()) want.aliases.push_back(MakeAlias(v.entry.id, v.aliases[m].index, kept[m]));
    }
    // Lowered by the number removed: 4 aliases less 1 gives 3.
    want.entry.aliasCount = static_cast<short>(v.entry.aliasCount - static_cast<int>(gone.size()));
    const qel::ProfileFile::Entry* count = cat.profile.FindEntry(section, LoaderTexts().aliasN);
    if (count == nullptr || !edits.ReplaceValue(count->line, std::to_string(want.entry.aliasCount)))
        return Refuse("cannot edit [" + section + "] by line");
    for (std::size_t m : gone) e.changes.push_back("removed the alias " + Quoted(FieldText(v.aliases[m].text)) + " of " + Quoted(section));
    for (const std::string& m : missing) e.changes.push_back("left out: " + m);
    e.status = EditStatus::kChanged;
    e.text = edits.Result();
    return e;
}

// Changes the one value that enables a receiver, or adds the line where the section has none.
Edit SetEnabled(const std::string& bytes, const std::string& receiver, bool enabled) {
    const Loaded cat(bytes);
    std::string error;
    const int i = cat.Resolve(receiver, &error);
    if (i < 0) return Refuse(error);
    const ReceiverView& v = cat.views[static_cast<std::size_t>(i)];
    const std::string section = NameOf(v);
    Edit e;
    // Asked before the shared section test, so a request that already holds is reported as
    // unchanged even where an edit would be refused.
    if (((v.entry.flags & QEL_FLAG_ENABLED) != 0) == enabled) {
        e.status = EditStatus::kUnchanged;
        e.reason = Quoted(section) + " is " + (enabled ? "enabled" : "disabled") + " already";
        return e;
    }
    if (const std::string shared = cat.Shared(i); !shared.empty()) return Refuse(shared);
    const std::string value = enabled ? LoaderTexts().yes : kNo;
    LineEdits edits(bytes);
    const qel::ProfileFile::Entry* line = cat.profile.FindEntry(section, LoaderTexts().enabled);
    const bool ok = line != nullptr && line->hasValue
                        ? edits.ReplaceValue(line->line, value)
                        : edits.AppendToSection(section, {std::string(LoaderTexts().enabled) + "=" + value});
    if (!ok) return Refuse("cannot edit [" + section + "] by line");
    e.expected = cat.views;
    // The flag is known to differ from the wanted state here, so flipping it gives that state; the
    // other flags stay as they were.
    e.expected[static_cast<std::size_t>(i)].entry.flags ^= QEL_FLAG_ENABLED;
    e.changes.push_back(std::string(enabled ? "enabled " : "disabled ") + Quoted(section));
    e.status = EditStatus::kChanged;
    e.text = edits.Result();
    return e;
}

// Makes every check first, then plans two insertions: a line in the [Receivers] list and a new
// section at the end of the file.
Edit AddReceiver(const std::string& bytes, const NewReceiver& r) {
    const Loaded cat(bytes);
    const qel::LoadTexts& texts = LoaderTexts();
    const std::string name = Trimmed(r.name);
    if (const std::string p = TextProblem(name, qel::kNameLimit, "name"); !p.empty()) return Refuse("cannot add " + p);
    // The name is written between brackets as a section header, where a bracket of its own would
    // make the header ambiguous.
    if (name.find_first_of("[]") != std::string::npos) return Refuse("a receiver name cannot hold '[' or ']'");
    // ByKey looks at aliases as well, so a name that is already another receiver's alias is
    // refused too.
    if (const int owner = cat.ByKey(SearchKey(name)); owner >= 0)
        return Refuse("the name " + Quoted(name) + " leads to " +
                      Describe(cat.views[static_cast<std::size_t>(owner)], static_cast<std::size_t>(owner)) + " already");
    if (cat.profile.FindSection(name) != nullptr)
        return Refuse("the catalogue has a section [" + name + "] already, which the new receiver would read");

    const LoadRecord record(cat.profile);
    const qel::ManufacturerNode* maker = qel::FindManufacturerByName(record.Manufacturers(), r.manufacturer.c_str());
    if (maker == nullptr) {
        std::vector<std::pair<std::size_t, std::string>> near;
        for (const qel::ManufacturerNode* m = record.Manufacturers(); m != nullptr; m = m->next)
            near.emplace_back(KeyDistance(SearchKey(r.manufacturer), m->key), FieldText(m->entry.name));
        // Sorted by distance alone; being stable, the sort leaves equally near names in list
        // order. At most three are offered.
        std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string names;
        for (std::size_t k = 0; k < near.size() && k < 3; ++k) names += (k ? ", " : "") + Quoted(near[k].second);
        return Refuse("no listed manufacturer is " + Quoted(r.manufacturer) +
                      (names.empty() ? " (the catalogue lists none)" : "; the nearest: " + names));
    }
    // The section gets the manufacturer's name as the catalogue spells it, not as the caller typed
    // it.
    const std::string makerName = FieldText(maker->entry.name);

    // Ids 3, 7 and 5 give 8. Starting from 0 means that an empty catalogue, or one with negative
    // ids alone, gives 1. If 32767 is taken, the proposed 32768 fails the range test below and the
    // caller has to choose an id.
    int highest = 0;
    for (const ReceiverView& v : cat.views) highest = std::max<int>(highest, v.entry.id);
    const int id = r.id.value_or(highest + 1);
    if (id < -32768 || id > kHighestId) return Refuse("the id " + std::to_string(id) + " is outside -32768 to 32767");
    for (std::size_t k = 0; k < cat.views.size(); ++k)
        if (cat.views[k].entry.id == id)
            return Refuse("the id " + std::to_string(id) + " is taken by " + Describe(cat.views[k], k));
    if (r.oldId && (*r.oldId < -32768 || *r.oldId > kHighestId))
        return Refuse("the old id " + std::to_string(*r.oldId) + " is outside -32768 to 32767");

    std::vector<std::string> aliases;
    // Seeded with the receiver's own name, so an alias equal to it is dropped without a message,
    // as is an alias given twice.
    std::set<std::string> keys = {Folded(SearchKey(name))};
    for (const std::string& given : r.aliases) {
        const std::string text = Trimmed(given);
        if (const std::string p = TextProblem(text, qel::kAliasLimit, "alias"); !p.empty())
            return Refuse("cannot add " + p);
        if (const int owner = cat.ByKey(SearchKey(text)); owner >= 0)
            return Refuse("the alias " + Quoted(text) + " leads to " +
                          Describe(cat.views[static_cast<std::size_t>(owner)], static_cast<std::size_t>(owner)) + " already");
        if (keys.insert(Folded(SearchKey(text))).second) aliases.push_back(text);
    }

    // The list counts from 0, so its length is also the next key: with 40 receivers the new line
    // has key 40.
    const int listed = static_cast<int>(cat.views.size());
    if (listed >= qel::kMaxListEntries) return Refuse("the [Receivers] list is full");
    if (const std::string p = ListGapProblem(cat.profile, texts.receivers, listed, 1); !p.empty()) return Refuse(p);

    // The empty first string puts a blank line before the new section's header.
    std::vector<std::string> section = {"", "[" + name + "]", std::string(texts.rxId) + "=" + std::to_string(id)};
    if (r.oldId) section.push_back(std::string(texts.oldRxId) + "=" + std::to_string(*r.oldId));
    section.push_back(std::string(texts.manufacturer) + "=" + makerName);
    section.push_back(std::string(texts.l2) + "=" + (r.l2 ? texts.yes : kNo));
    // An enabled receiver gets no such line. The flags test below then holds only if the loader
    // takes a missing key as enabled.
    if (r.disabled) section.push_back(std::string(texts.enabled) + "=" + kNo);
    if (!aliases.empty()) {
        section.push_back(std::string(texts.aliasN) + "=" + std::to_string(aliases.size()));
        for (std::size_t k = 0; k < aliases.size(); ++k) section.push_back(AliasKey(static_cast<int>(k)) + "=" + aliases[k]);
    }
    LineEdits edits(bytes);
    if (!edits.AppendToSection(texts.receivers, {std::to_string(listed) + "=" + name}) ||
        !edits.InsertAfter(edits.Lines(), section))
        return Refuse("cannot edit the catalogue by line");

    Edit e;
    e.expected = cat.views;
    const short makerId = maker->entry.id;
    // With no old id given no line is written for it, and the record is expected to read 255.
    const int oldId = r.oldId.value_or(255);
    const unsigned flags = (r.l2 ? QEL_FLAG_L2 : 0u) | (r.disabled ? 0u : QEL_FLAG_ENABLED);
    // Captures by value because the function is kept in the Edit and runs after this call has
    // ended. The manufacturer's id is copied out beforehand for the same reason: maker points into
    // record, which is local.
    e.added.push_back([=](const ReceiverView& v) -> std::string {
        if (NameOf(v) != name) return "would be named " + Quoted(NameOf(v));
        if (v.entry.id != id || v.entry.oldId != static_cast<short>(oldId)) return "would have other ids";
        if (v.entry.manufacturerId != makerId) return "would not be linked to " + Quoted(makerName);
        // Compared as a whole, so a flag other than these two would also fail the edit.
        if (v.entry.flags != flags) return "would have other flags";
        std::vector<AliasEntry> want;
        for (std::size_t k = 0; k < aliases.size(); ++k) want.push_back(MakeAlias(v.entry.id, static_cast<int>(k), aliases[k]));
        if (!SameAliases(want, v.aliases)) return "would have other aliases";
        return "";
    });
    e.changes.push_back("added the receiver " + Quoted(name) + " (id " + std::to_string(id) + ", " + makerName +
                        ") as entry " + std::to_string(listed) + " of [Receivers]");
    e.status = EditStatus::kChanged;
    e.text = edits.Result();
    return e;
}

// Appends a name to the manufacturer list and works out which receivers the loader will link to it
// as a result. A name already listed, by key, leaves the file unchanged.
Edit AddManufacturer(const std::string& bytes, const std::string& given, std::optional<int> id) {
    const Loaded cat(bytes);
    const qel::LoadTexts& texts = LoaderTexts();
    const std::string name = Trimmed(given);
    // A receiver's Manufacturer value keeps one character less than a
    // manufacturer's name: a longer name could never be linked.
    if (const std::string p = TextProblem(name, qel::kNameLimit - 1, "manufacturer name"); !p.empty())
        return Refuse("cannot add " + p);
    char key[qel::kNameLimit + 1];
    qel::MakeFieldKey(name.c_str(), qel::kNameLimit, key);
    const LoadRecord record(cat.profile);
    int listed = 0;
    // Also counts: when no name matches, listed ends as the length of the list, which is the new
    // manufacturer's key and id.
    for (const qel::ManufacturerNode* m = record.Manufacturers(); m != nullptr; m = m->next, ++listed) {
        if (qel::NamesEqual(m->key, key)) {
            Edit e;
            e.status = EditStatus::kUnchanged;
            e.reason = "the manufacturer " + Quoted(FieldText(m->entry.name)) + " (id " + std::to_string(m->entry.id) +
                       ") is listed already";
            return e;
        }
    }
    // A given id can only confirm the next one; it cannot place the entry elsewhere.
    if (id && *id != listed)
        return Refuse("a manufacturer's id is its key in [" + std::string(texts.manufacturers) +
                      "], which the library reads in order from 0: the next id is " + std::to_string(listed) +
                      ", not " + std::to_string(*id));
    if (listed >= qel::kMaxListEntries) return Refuse("the [" + std::string(texts.manufacturers) + "] list is full");
    if (const std::string p = ListGapProblem(cat.profile, texts.manufacturers, listed, 1); !p.empty()) return Refuse(p);

    LineEdits edits(bytes);
    if (!edits.AppendToSection(texts.manufacturers, {std::to_string(listed) + "=" + name}))
        return Refuse("cannot edit the catalogue by line");
    Edit e;
    e.expected = cat.views;
    std::size_t linked = 0;
    // Receivers may already name this manufacturer without being linked to it, because it was not
    // listed. The loader will link them once it is, so their expected records must carry the new
    // id, or VerifyEdit would refuse the edit.
    for (ReceiverView& v : e.expected) {
        char own[qel::kNameLimit + 1];
        // One character less than for the list entry, to match what the receiver's field keeps. An
        // empty key means the receiver names no manufacturer and is passed over.
        qel::MakeFieldKey(v.entry.manufacturer, qel::kNameLimit - 1, own);
        if (own[0] != '\0' && qel::NamesEqual(own, key)) {
            v.entry.manufacturerId = static_cast<short>(listed);
            ++linked;
        }
    }
    e.makersAdded.push_back(name);
    e.changes.push_back("added the manufacturer " + Quoted(name) + " (id " + std::to_string(listed) + ") as entry " +
                        std::to_string(listed) + " of [" + texts.manufacturers + "]");
    if (linked > 0)
        e.changes.push_back(std::to_string(linked) + (linked == 1 ? " receiver names it and is" : " receivers name it and are") +
                            " linked to it now");
    // The home value may already point one past the end of the list: with manufacturers 0 to 4 and
    // home 5, the new entry becomes the home manufacturer although that value does not change.
    // VerifyEdit still passes, as it compares the number.
    if (record.Home() == listed)
        e.changes.push_back("it is the home manufacturer: " + std::string(texts.home) + " in [" + texts.manufacturers +
                            "] is " + std::to_string(listed));
    e.status = EditStatus::kChanged;
    e.text = edits.Result();
    return e;
}

}  // namespace qelvan
