// A receiver's keys and values.
#include "check/pass.h"

#include "text.h"

#include "catalogue/names.h"

#include <algorithm>

namespace qelvan::checker {

// An alias key of the receiver's section that a read of "Alias<N>" finds.
struct AliasKey {
    std::string value;  // as read
    int line = 0;
    // An empty value counts as stored; only a leading '.' makes the loader skip the alias.
    bool stored() const { return value.empty() || value[0] != '.'; }
};

namespace {

// Starts with a blank because the quoted name or alias is put in front of it.
constexpr const char* kControlByteEffect =
    " holds a control byte, which no RINEX header can carry: no header names the receiver by this text, "
    "and rinex --fix never writes it";
constexpr const char* kControlByteFix = "write it without control bytes (blanks in place of tabs)";

// What to write so that every alias given is read: the aliases renumbered
// from Alias0 without a gap, and AliasN their number.
std::string AliasFix(const std::map<int, AliasKey>& keys) {
    // Counts the stored aliases only. With Alias0 and Alias2 given, count ends at 2 and the advice
    // is to number them Alias0 ... Alias1 and set AliasN=2.
    int count = 0;
    bool numbered = true;  // the aliases are Alias0 ... Alias<count - 1> already
    for (const auto& [index, key] : keys) {
        if (!key.stored()) continue;
        // The map yields the numbers in rising order, so the first gap shows as an index ahead of
        // the count: for Alias0 and Alias2, index 2 meets count 1. An alias skipped for its '.'
        // leaves a gap in the same way.
        if (index != count) numbered = false;
        ++count;
    }
    const std::string set = "set AliasN=" + std::to_string(count);
    // Must come before the test of numbered, which is still true when nothing is stored.
    if (count == 0) return "write the aliases as Alias0, Alias1, ..., or set AliasN=0";
    if (numbered) return set;
    // One alias under a wrong number, such as Alias3, gets its own wording, since the general one
    // would read "Alias0 ... Alias0".
    if (count == 1) return "write the alias as Alias0 and " + set;
    return "number the aliases Alias0 ... Alias" + std::to_string(count - 1) +
           " without a gap and " + set;
}

// Whether an alias of the receiver has the key of its name as written, so
// that a lookup by name or alias with that text finds the alias.
bool FullNameIsAlias(const Receiver& r) {
    const std::string key = SearchKey(r.listed.value, kAliasWidth);
    // Goes through the aliases the loader stored, so an alias line beyond AliasN does not count. A
    // key that fills all 40 characters is passed over, because a search text keeps at most 39 and
    // cannot equal it.
    for (const qel::AliasNode* node = r.record->aliases; node != nullptr; node = node->next)
        if (std::string_view(node->key()).size() < kAliasWidth && NamesEqual(key, node->key())) return true;
    return false;
}

}  // namespace

void ReceiverPass::Run() {
    // The whole list must stand before the first check: CheckReceiver holds references into
    // receivers_, which would dangle if it grew. Going up by index also means that the first
    // receiver of a shared section is complete before a later one copies from it.
    LoadReceivers();
    for (std::size_t i = 0; i < receivers_.size(); ++i)
        CheckReceiver(i);
}

// The manufacturer the loader links a receiver to, or null for none.
const Manufacturer* ReceiverPass::LinkManufacturer(const qel::ReceiverRecord& r) const {
    // The id alone cannot tell: a receiver without a match gets 0, which is also the place of the
    // first manufacturer.
    if (!record_.Linked(&r)) return nullptr;
    return &manufacturers_[static_cast<std::size_t>(r.entry.manufacturerId)];
}

void ReceiverPass::LoadReceivers() {
    // The loader's records and receiverList_ are walked in step, so they must have the same order
    // and there must be a record for each list entry; the walk has no test for the end of the
    // records.
    const qel::ReceiverRecord* record = record_.Receivers();
    for (const Listed& l : receiverList_) {
        Receiver r;
        r.record = record;
        record = record->next;
        r.listed = l;
        r.name = FieldText(r.record->entry.name);
        r.nameKey = r.record->nameKey;
        // Looks for the section by the name as stored, that is after the cut to 20 characters,
        // because that is the one the loader reads. It is null when there is no such section.
        r.section = profile_.FindSection(r.name);
        receivers_.push_back(std::move(r));
    }
}

// Findings about the name are made for each list entry, as each has its own line in [Receivers].
// Findings about the section are made only for the first entry that reaches it. A receiver without
// a section still goes through the field checks, so that its values are filled in, but not through
// the alias checks, which need the section's entries.
void ReceiverPass::CheckReceiver(std::size_t index) {
    Receiver& r = receivers_[index];
    const std::string listKey = std::to_string(r.listed.index);
    CheckNameLength(r, listKey);
    if (HasControlByte(r.name))
        Add(r.listed.line, kReceivers, listKey, FindingKind::ControlByte,
            "the name " + Quoted(r.name) + kControlByteEffect, kControlByteFix);
    const std::string& sec = r.name;
    if (r.section == nullptr) {
        std::string effect =
            "no section [" + r.name + "]: the receiver gets id 255 and every built-in value";
        std::string fix =
            "add a section [" + r.name + "] with its RxId, Manufacturer and other keys";
        // For a name of 21 characters or more, a section may exist under the full text and still
        // go unread, so the advice is to shorten both places instead of adding a section.
        if (r.listed.value.size() > kNameWidth &&
            profile_.FindSection(r.listed.value) != nullptr) {
            effect += "; the section [" + r.listed.value +
                      "] is not read because the name is cut to 20 characters";
            fix =
                "shorten the name, in [Receivers] and in its section header, to at most 19 "
                "characters";
        }
        Add(r.listed.line, kReceivers, listKey, FindingKind::NoSection, effect, fix);
    } else {
        // A section that several list entries name is read alike for
        // each: check it once and give the others what the first got.
        const auto owner = sectionOwner_.emplace(r.section, index);
        // emplace leaves an existing entry as it is, so a false second means an earlier receiver
        // owns the section, and first->second is that receiver's index.
        if (!owner.second) {
            const Receiver& first = receivers_[owner.first->second];
            r.sharesWith = owner.first->second;
            r.id = first.id;
            r.oldId = first.oldId;
            r.aliasCount = first.aliasCount;
            r.l2 = first.l2;
            r.manufacturer = first.manufacturer;
            r.manufacturerId = first.manufacturerId;
            r.aliases = first.aliases;
            return;
        }
    }

    const ReceiverEntry& entry = r.record->entry;
    // These are the values the loader arrived at, not the text of the file; the checks below get
    // both the key and the value.
    r.id = entry.id;
    r.oldId = entry.oldId;
    r.aliasCount = entry.aliasCount;
    r.manufacturer = FieldText(entry.manufacturer);
    r.l2 = (entry.flags & QEL_FLAG_L2) != 0;
    // The third argument is the value the receiver has without the key: 255 for the ids, as for a
    // receiver with no section, and 0 for AliasN.
    CheckInteger(sec, Texts().rxId, 255, r.id);
    CheckInteger(sec, Texts().oldRxId, 255, r.oldId);
    CheckInteger(sec, Texts().aliasN, 0, r.aliasCount);
    CheckFlag(sec, Texts().l2, "counts as single-frequency (no L2)", r.l2);
    CheckFlag(sec, Texts().enabled, "is disabled", (entry.flags & QEL_FLAG_ENABLED) != 0);
    CheckNumbers(sec, Texts().parms, kParmCount, false);
    for (int row = 0; row < 10; ++row)
        CheckNumbers(sec, Texts().parms + std::to_string(row), kRowValues, true);
    CheckCut(sec, Texts().bbNgsCode, "Blue Book NGS code");
    CheckCut(sec, Texts().bbManufacturer, "Blue Book manufacturer");
    CheckCut(sec, Texts().bbType, "Blue Book type");
    CheckCut(sec, Texts().bbModel, "Blue Book model");

    // Found before the check for a cut text, because a manufacturer that was cut may still match
    // an entry, and the finding then names the one it got.
    const Manufacturer* linked = LinkManufacturer(*r.record);
    r.manufacturerId = entry.manufacturerId;
    CheckCut(sec, Texts().manufacturer, "manufacturer",
             linked ? ", so the receiver is linked to " + Quoted(linked->name) + " (key " +
                          std::to_string(linked->listed.index) + " of [Manufacturers])"
                    : std::string());
    if (!linked && r.section != nullptr) {
        const bool written = Find(sec, Texts().manufacturer) != nullptr;
        std::string effect =
            (written ? Quoted(r.manufacturer)
                     : "there is no Manufacturer key, and " + Quoted(r.manufacturer)) +
            " matches no entry of [Manufacturers]: the receiver gets manufacturer id 0";
        // Id 0 is not a neutral value: it belongs to the first entry of [Manufacturers], so the
        // receiver appears to be made by that one.
        if (!manufacturers_.empty())
            effect += ", that of " + Quoted(manufacturers_.front().name);
        if (home_ == 0) effect += ", and counts as a home receiver because Corvane is 0";
        Add(LineOf(sec, Texts().manufacturer), sec, Texts().manufacturer,
            FindingKind::UnknownManufacturer, effect,
            "write the manufacturer as [Manufacturers] lists it, or add it there");
    }

    if (r.section != nullptr) {
        // The keys come from the section's lines and the aliases from the loader's records;
        // CheckAliasKeys compares the two views. LoadAliases also fills r.aliases, which later
        // receivers of the same section copy.
        const std::map<int, AliasKey> keys = AliasKeys(r);
        CheckAliasKeys(r, keys);
        CheckUnusedReceiverKeys(r);
        LoadAliases(r);
    }
}

// Two lookups are tried with the name as written: by name, which keeps 19 characters, and by name
// or alias, which keeps 39. Both cut first and drop blanks afterwards, so a blank uses up room in
// the search text but none in the key.
void ReceiverPass::CheckNameLength(const Receiver& r, const std::string& listKey) {
    const std::string& written = r.listed.value;
    // Whether a lookup with the name as written reaches this receiver's
    // name key: the search keys are cut before their blanks go.
    const bool byName = r.nameKey.size() < kNameWidth &&
                        NamesEqual(SearchKey(written, kNameWidth), r.nameKey);
    // No test of the key's length is needed here: a name key has at most 20 characters, well
    // within the 39 that this search keeps.
    const bool byNameOrAlias = NamesEqual(SearchKey(written, kAliasWidth), r.nameKey);
    std::string effect;
    if (written.size() > kNameWidth) {
        effect = "the name is cut to its first 20 characters, " + Quoted(r.name) +
                 ", which is also the section read; ";
        // With 19 letters, a blank and an X, the stored 20 characters give a key of 19 and the
        // lookup by name matches, while the other lookup carries the X too and does not. With 22
        // letters and no blank neither matches, as the key has 20.
        effect += byName && byNameOrAlias
                      ? "both lookups with the name as written still match it"
                  : byName ? "a lookup by name with the name as written matches it, a lookup "
                             "by name or alias does not"
                  : byNameOrAlias
                      ? "a lookup by name or alias with the name as written matches it, a "
                        "lookup by name does not"
                      : "no lookup with the name as written matches it";
        // A key of 20 means that the kept characters hold no blank, one more than a lookup by name
        // can carry.
        if (r.nameKey.size() == kNameWidth)
            effect += ", and the lookup by name never finds it at all";
    } else if (r.nameKey.size() == kNameWidth) {
        effect =
            "the name is stored whole, and its key " + Quoted(r.nameKey) +
            " has 20 characters; a lookup by name keeps at most 19 characters of its text, so "
            "it never finds this receiver; only the lookup by name or alias does";
    } else if (!byName) {
        // Take 20 characters with one blank inside: the key has 19, but the lookup keeps the first
        // 19 characters, blank included, and so searches for a key of 18.
        const std::string cut = written.substr(0, kNameWidth - 1);
        effect = "the name is stored whole, " + Quoted(r.name) + ", with the key " +
                 Quoted(r.nameKey) +
                 "; a lookup by name keeps the first 19 characters of its text, " +
                 Quoted(cut) + ", whose key " + Quoted(SearchKey(written, kNameWidth)) +
                 " is one short, so the lookup by name does not find the receiver by the "
                 "name as written, only by " +
                 Quoted(r.nameKey) + "; the lookup by name or alias finds it";
    } else {
        // A name that fits and that the lookup by name finds needs no finding.
        return;
    }
    // A name stored whole whose full text is also its alias changes nothing
    // a host that looks it up by name or alias gets.
    Severity severity = Severity::kError;
    // A name that was cut stays an error even when its full text is an alias.
    if (written.size() <= kNameWidth && FullNameIsAlias(r)) {
        severity = Severity::kNote;
        effect += "; the full name is also its alias, so a host that looks it up by name or alias "
                  "gets the same receiver either way";
    }
    Add(r.listed.line, kReceivers, listKey, FindingKind::NameLength, effect,
        NameFix(r, byNameOrAlias), severity);
}

// What to write so that both lookups find a receiver whose name does not
// fit: a name of at most 19 characters, blanks counted, and, when its key
// differs from that of the name as written, the full name as an alias.
std::string ReceiverPass::NameFix(const Receiver& r, bool foundByNameOrAlias) const {
    const std::string& written = r.listed.value;
    // StripWhitespace works on a terminated buffer that it may change, hence the copy with its own
    // '\0'.
    std::vector<char> packed(written.begin(), written.end());
    packed.push_back('\0');
    std::string fits = qel::StripWhitespace(packed.data());
    // Dropping the blanks may be enough: 20 characters with one blank become 19 and are kept
    // whole. Otherwise the first 19 characters as written are taken, and a blank left at the end
    // is trimmed.
    if (fits.size() >= kNameWidth) fits = TrimRight(written.substr(0, kNameWidth - 1));
    std::string fix = "write the name in at most 19 characters, blanks counted, in "
                      "[Receivers] and in its section header, for example " +
                      Quoted(fits);
    // Without blanks the key is unchanged and both lookups work with either text. After a real cut
    // the full name has another key, so it has to be given as an alias.
    if (!NamesEqual(FieldKey(fits, kNameWidth), SearchKey(written, kAliasWidth))) {
        // The next free number is the alias count itself: with AliasN=2 the advice is Alias2 and
        // AliasN=3. A negative count starts at Alias0.
        const int next = std::max<int>(r.record->entry.aliasCount, 0);
        const std::string alias = Texts().alias + std::to_string(next);
        fix += ", and give the full name as an alias (" + alias + "=" + written +
               " and AliasN=" + std::to_string(next + 1) +
               ") so that the lookup by name or alias still finds it by the full name";
    } else {
        fix += ": then the lookup by name finds it by that text, and the lookup by name or "
               "alias by either text";
    }
    if (foundByNameOrAlias && written.size() <= kNameWidth)
        fix += "; a host that only looks up by name or alias needs no change";
    return fix;
}

// The alias keys present, by N; lines without '=' read as missing.
std::map<int, AliasKey> ReceiverPass::AliasKeys(const Receiver& r) const {
    std::map<int, AliasKey> keys;
    for (const Entry& e : r.section->entries) {
        // A negative index covers both other keys and misnumbered alias keys; neither goes into
        // the map. Of a key given twice, only the entry that FindEntry returns is kept.
        const int index = AliasIndex(e.name);
        if (index < 0 || !e.hasValue || profile_.FindEntry(r.section->name, e.name) != &e)
            continue;
        keys[index] = {Read(r.name, std::string(e.name), "."), e.line};
    }
    return keys;
}

// Makes up to two findings: alias lines that AliasN leaves out, and numbers below AliasN that
// store nothing. Both can apply to one receiver, and both take their advice from all the keys in
// the section.
void ReceiverPass::CheckAliasKeys(const Receiver& r, const std::map<int, AliasKey>& keys) {
    const std::string& sec = r.name;
    const int line = LineOf(sec, Texts().aliasN);
    const bool written = Find(sec, Texts().aliasN) != nullptr;
    std::vector<std::string> ignored;
    // The loader's log decides what was ignored, not a comparison with AliasN. Aliases that start
    // with '.' are left out, as raising AliasN would not store them.
    for (const auto& [index, key] : keys)
        if (key.stored() && !record_.LineRead(key.line))
            ignored.push_back(Texts().alias + std::to_string(index));
    if (!ignored.empty()) {
        std::string effect =
            (written ? "AliasN is " + std::to_string(r.aliasCount)
                     : std::string("there is no AliasN key, so AliasN is 0")) +
            (r.aliasCount == 1  ? std::string(": only Alias0 is read, and ")
             : r.aliasCount > 1 ? ": only Alias0 ... Alias" + std::to_string(r.aliasCount - 1) +
                                      " are read, and "
                                : std::string(": no alias key is read, and ")) +
            NameList(ignored) + (ignored.size() == 1 ? " is" : " are") + " ignored";
        Add(line, sec, Texts().aliasN, FindingKind::AliasCountLow, effect, AliasFix(keys));
    }
    // With a count of zero or less there is no number that could be missing.
    if (r.aliasCount <= 0) return;
    // The alias keys the loader read that store nothing: missing, or
    // skipped for their end mark.
    std::vector<std::string> missing, skipped;
    std::size_t missingCount = 0, stored = 0;
    for (int a = 0; a < r.aliasCount; ++a) {
        const std::string name = Texts().alias + std::to_string(a);
        const ProfileRead* read = record_.Find(sec, name);
        if (read == nullptr) continue;
        if (read->line == 0) {
            // The names kept are limited, but the count goes on, so a very large AliasN still
            // gives a short message with the right total.
            if (missing.size() < kMaxListed) missing.push_back(name);
            ++missingCount;
        } else if (read->field == qel::Field::AliasSkipped) {
            skipped.push_back(name);
        } else {
            ++stored;
        }
    }
    if (missingCount == 0 && skipped.empty()) return;
    std::string effect = "AliasN is " + std::to_string(r.aliasCount) + ", but";
    if (missingCount > 0)
        effect += " " + NameList(missing, missingCount) +
                  (missingCount == 1 ? " is" : " are") + " missing";
    if (missingCount > 0 && !skipped.empty()) effect += " and";
    if (!skipped.empty())
        effect += " " + NameList(skipped) + (skipped.size() == 1 ? " starts" : " start") +
                  " with '.' and " + (skipped.size() == 1 ? "is" : "are") + " skipped";
    // With AliasN=3, Alias0 given, Alias1 absent and Alias2 starting with '.', the text reports
    // one missing, one skipped and one held. AliasFix then sees a single stored alias, already at
    // 0, and advises AliasN=1.
    effect += ": the receiver holds " + Plural(stored, "alias", "aliases") +
              " while its alias count says " + std::to_string(r.aliasCount);
    Add(line, sec, Texts().aliasN, FindingKind::AliasGap, effect, AliasFix(keys));
}

void ReceiverPass::CheckUnusedReceiverKeys(const Receiver& r) {
    // A key is unused when no read of the loader took its value from that line. Repeated keys and
    // lines without '=' are passed over here.
    for (const Entry& e : r.section->entries) {
        // Alias keys beyond AliasN have a finding of their own.
        if (profile_.FindEntry(r.section->name, e.name) != &e || !e.hasValue ||
            record_.LineRead(e.line) || AliasIndex(e.name) >= 0)
            continue;
        const std::string key(e.name);
        std::string fix = "delete the line";
        std::string effect = Quoted(key) + " is not a key the library reads, so it is ignored";
        // Here -1 marks a key that resembles an alias key but has a malformed number, such as
        // Alias01. This must be tested before the search for a similar key, which would give
        // vaguer advice.
        if (AliasIndex(e.name) == -1) {
            effect = Quoted(key) +
                     " is never read: alias keys are Alias0, Alias1, ... without leading zeros";
            fix = "renumber it as the next alias key and raise AliasN";
        } else if (RowIndex(e.name) == -1) {
            effect = Quoted(key) + " is never read: the row keys are Parms0 ... Parms9";
            fix = "use one of Parms0 ... Parms9";
        } else if (const std::string near = NearestReceiverKey(e.name); !near.empty()) {
            fix = "did you mean " + Quoted(near) + "?";
        }
        Add(e.line, r.name, key, FindingKind::UnusedKey, effect, fix);
    }
}

// The aliases the loader stored.
void ReceiverPass::LoadAliases(Receiver& r) {
    const std::string& sec = r.name;
    for (const qel::AliasNode* node = r.record->aliases; node != nullptr; node = node->next) {
        const std::string name = std::string(Texts().alias) +
                                 std::to_string(node->entry.index);
        // The read holds the text before it was cut to the alias field, which the comparison below
        // needs; the stored text stands in when there is no read, and the line is then 0.
        const ProfileRead* read = record_.Find(sec, name);
        Alias alias{node->entry.index, read ? *read->value : FieldText(node->entry.text),
                    node->key(), read ? read->line : 0};
        if (alias.key.size() == kAliasWidth) {
            Add(alias.line, sec, name, FindingKind::AliasLength,
                "the alias's key has 40 characters and a search keeps at most 39, so the alias "
                "is never found",
                "shorten the alias to at most 39 characters, blanks counted");
        } else if (!NamesEqual(SearchKey(alias.written, kAliasWidth), alias.key)) {
            // An alias of 40 characters with one blank inside comes here: its key has 39, but a
            // search keeps 39 characters including the blank, which makes a key of 38.
            Add(alias.line, sec, name, FindingKind::AliasLength,
                "the alias is cut to 40 characters and a search keeps at most 39, so the alias "
                "as written "
                "is not found; only " +
                    Quoted(alias.key) + " finds it",
                "shorten the alias to at most 39 characters, blanks counted");
        }
        if (HasControlByte(FieldText(node->entry.text)))
            Add(alias.line, sec, name, FindingKind::ControlByte,
                "the alias " + Quoted(FieldText(node->entry.text)) + kControlByteEffect, kControlByteFix);
        // Moved only after the last finding, since those above still use its line.
        r.aliases.push_back(std::move(alias));
    }
}

}  // namespace qelvan::checker
