// Links between records: names, aliases and ids that others take, and the
// sections that nothing reads.
#include "check/pass.h"

#include "text.h"

#include <set>

namespace qelvan::checker {

// Which receiver a name-or-alias search for a key reaches first: the
// receivers are tried in list order, each by its name, then its aliases.
struct Holder {
    std::size_t receiver = 0;
    std::string how;  // "its name", or which alias
    bool byName = true;
};

namespace {

std::string Describe(const Receiver& r) {
    return Quoted(r.name) + " (key " + std::to_string(r.listed.index) + " of [Receivers])";
}

}  // namespace

void LinkPass::Run() {
    CheckNamesAndIds();
    CheckSections();
}

// The key line of a receiver's key, or its list entry when it has no section.
int LinkPass::ReceiverLine(const Receiver& r, const char* key) const {
    if (const Entry* e = Find(r.name, key)) return e->line;
    return r.section ? r.section->line : r.listed.line;
}

void LinkPass::CheckNamesAndIds() {
    std::unordered_map<std::string, std::size_t> byName;  // first receiver of each name key
    std::unordered_map<std::string, Holder> byNameOrAlias;
    std::unordered_map<short, std::size_t> ids;
    std::map<std::pair<short, bool>, std::size_t>
        oldIds;  // home receivers with a written OldRxId
    for (std::size_t i = 0; i < receivers_.size(); ++i) {
        const Receiver& r = receivers_[i];
        const std::string folded = Folded(r.nameKey);
        const std::size_t nameHolder = byName.emplace(folded, i).first->second;
        const Holder holder =
            byNameOrAlias.emplace(folded, Holder{i, "its name"}).first->second;
        if (nameHolder != i || holder.receiver != i) CheckShadowedName(i, nameHolder, holder);
        // A receiver that reads the section of an earlier one is that
        // receiver again: its aliases and ids are the earlier one's, and
        // its name's finding says so.
        if (r.sharesWith != std::string::npos) continue;
        for (const Alias& a : r.aliases) {
            const std::string how =
                "its alias " + Quoted(a.written) + " (Alias" + std::to_string(a.index) + ")";
            const Holder aliasHolder =
                byNameOrAlias.emplace(Folded(a.key), Holder{i, how, false}).first->second;
            if (aliasHolder.receiver == i || a.key.size() >= kAliasWidth)
                continue;  // never found: reported
            Add(a.line, r.name, Texts().alias + std::to_string(a.index),
                FindingKind::ShadowedAlias,
                "a lookup for " + Quoted(a.written) + " finds " +
                    Describe(receivers_[aliasHolder.receiver]) + " through " + aliasHolder.how +
                    ", which comes first, never this receiver",
                "remove the alias or make it unique");
        }
        // A receiver without a section holds the default id as much as
        // any other; its own finding says it has no section.
        const std::size_t sameId = ids.emplace(r.id, i).first->second;
        if (r.section == nullptr) continue;
        if (sameId != i) {
            const Receiver& other = receivers_[sameId];
            const bool written = Find(r.name, Texts().rxId) != nullptr;
            Add(ReceiverLine(r, Texts().rxId), r.name, Texts().rxId, FindingKind::SharedId,
                (written ? "id " + std::to_string(r.id) + " is also the id of "
                         : std::string("no RxId key, so the id is 255, as for ")) +
                    Describe(other) +
                    (other.section ? "" : ", which has no section and so has id 255") +
                    ": the lookups by id (receiver, Blue Book, extended rows, aliases) answer "
                    "with that one, never with this receiver",
                "give the receiver an RxId that no other receiver has");
        }
        // Only old ids written out count: a receiver without one has none
        // that anyone would look up.
        if (r.manufacturerId != home_ || Find(r.name, Texts().oldRxId) == nullptr) continue;
        const std::size_t sameOld =
            oldIds.emplace(std::make_pair(r.oldId, r.l2), i).first->second;
        if (sameOld != i)
            Add(ReceiverLine(r, Texts().oldRxId), r.name, Texts().oldRxId,
                FindingKind::SharedOldId,
                "old id " + std::to_string(r.oldId) + " is also the old id of " +
                    Describe(receivers_[sameOld]) + ", another home receiver " +
                    (r.l2 ? "with" : "without") +
                    " L2: the old-id lookup answers with that one, never with this receiver",
                "give the receiver an OldRxId of its own (one old id may name one L2 and one "
                "single-frequency receiver)");
    }
}

// Receiver i's name key is taken: by nameHolder for the lookup by name,
// by holder for the lookup by name or alias (either may be i itself).
void LinkPass::CheckShadowedName(std::size_t i, std::size_t nameHolder, const Holder& holder) {
    const Receiver& r = receivers_[i];
    // A search key keeps at most 19 characters, so the lookup by name
    // never finds a 20-character name key, this one or an earlier one.
    const bool findable = r.nameKey.size() < kNameWidth;
    std::string effect, fix;
    if (nameHolder != i && holder.receiver == nameHolder && holder.byName) {
        effect = Describe(receivers_[nameHolder]) + " comes first with the same name: " +
                 (findable ? "lookups by name and by name or alias find it"
                           : "the lookup by name or alias finds it") +
                 ", never this receiver";
        fix = "give each receiver a name of its own";
    } else {
        effect = "a lookup by name or alias for " + Quoted(r.name) + " finds " +
                 Describe(receivers_[holder.receiver]) + " through " + holder.how +
                 ", never this receiver";
        if (!findable)
            effect += ", and the lookup by name never finds a 20-character name key, so "
                      "neither lookup finds this one";
        else if (nameHolder != i)
            effect += "; a lookup by name finds " + Describe(receivers_[nameHolder]) +
                      ", which comes first with the same name, so neither lookup finds this "
                      "one";
        else
            effect += "; only the lookup by name finds this one";
        fix = nameHolder != i ? "give each receiver a name of its own, and remove that alias "
                                "or rename the receiver"
                              : "remove that alias or rename one of them";
    }
    if (r.sharesWith != std::string::npos) {
        effect += "; it names the same section [" + std::string(r.section->name) + "] as " +
                  Describe(receivers_[r.sharesWith]) +
                  ", so it is that receiver again, with the same id and aliases";
        fix = "delete this entry of [Receivers], or give the receiver a name and a section of "
              "its own";
    }
    Add(r.listed.line, kReceivers, std::to_string(r.listed.index), FindingKind::ShadowedName,
        effect,
        fix);
}

void LinkPass::CheckSections() {
    // The sections some read of the loader named.
    std::set<const Section*> read;
    const std::string* last = nullptr;
    for (const ProfileRead& r : record_.Reads()) {
        if (r.section == last) continue;
        last = r.section;
        if (const Section* s = profile_.FindSection(*r.section)) read.insert(s);
    }
    bool unknownListed = false;
    for (const Receiver& r : receivers_)
        unknownListed = unknownListed || NamesEqual(r.name, kUnknown);
    if (const Section* unknown = profile_.FindSection(kUnknown); unknown && !unknownListed) {
        read.insert(unknown);
        for (const Entry& e : unknown->entries) {
            if (profile_.FindEntry(unknown->name, e.name) != &e) continue;
            const std::string key(e.name);
            if (RowIndex(e.name) >= 0)
                CheckNumbers(kUnknown, key, kRowValues, true);
            else
                Add(e.line, kUnknown, key, FindingKind::UnusedKey,
                    "only the row keys Parms0 ... Parms9 of [Unknown] are read, as the rows of "
                    "every receiver "
                    "that gives none; " +
                        Quoted(key) + " is ignored",
                    "move the key to a receiver's section, or delete it");
        }
    }
    // The sections that list entries name in vain: entries past the
    // list's end, and names whose cut names another section.
    std::unordered_map<const Section*, const Listed*> pastEnd;
    for (const Listed& l : unreadReceivers_)
        if (const Section* s = profile_.FindSection(l.value.substr(0, kNameWidth)))
            pastEnd.emplace(s, &l);
    std::unordered_map<const Section*, const Receiver*> uncut;
    for (const Receiver& r : receivers_)
        if (r.listed.value.size() > kNameWidth)
            if (const Section* s = profile_.FindSection(r.listed.value)) uncut.emplace(s, &r);
    for (const Section& s : profile_.Sections()) {
        if (read.count(&s) || profile_.FindSection(s.name) != &s) continue;
        const std::string name(s.name);
        std::string effect =
            "no entry of [Receivers] names [" + name + "], so the library never reads it";
        std::string fix = "add it to [Receivers] as the next list key, or delete the section";
        if (const auto r = uncut.find(&s); r != uncut.end()) {
            effect = "key " + std::to_string(r->second->listed.index) +
                     " of [Receivers] names it, but names are cut to 20 characters, so [" +
                     r->second->name + "] is read instead";
            fix = "shorten the name, in [Receivers] and here, to at most 19 characters";
        } else if (const auto l = pastEnd.find(&s); l != pastEnd.end()) {
            effect = "key " + std::to_string(l->second->index) +
                     " of [Receivers] names it, but the list ends before that key, so the "
                     "library never reads it";
            fix = "mend the receiver list (see its finding)";
        }
        Add(s.line, name, "", FindingKind::UnlistedSection, effect, fix);
    }
    if (profile_.FindSection(kReceivers) == nullptr && !NamesEqual(hidden_, kReceivers))
        Add(0, kReceivers, "", FindingKind::MissingSection,
            "there is no [Receivers] section, so the catalogue has no receivers",
            "add [Receivers] with 0=<name>, 1=<name>, ... and one section per receiver");
}

}  // namespace qelvan::checker
