// The lists: [Receivers] and [Manufacturers], and the manufacturers' entries.
#include "check/pass.h"

#include "text.h"

#include <cstdlib>

namespace qelvan::checker {

// The two lists are rebuilt from the reads the loader recorded, not by reading the file afresh, so
// they show what the catalogue really holds. LoadManufacturers comes last because it walks
// manufacturerList_. Receiver entries past the list's end stay in the shared state, while those of
// the manufacturers serve only the report and are dropped here.
void ListPass::Run() {
    receiverList_ = ReadList(kReceivers, "receiver", &unreadReceivers_);
    std::vector<Listed> unreadManufacturers;
    manufacturerList_ = ReadList(kManufacturers, "manufacturer", &unreadManufacturers);
    LoadManufacturers();
}

// The list as the loader reads it; entries past its end go to unreadOut.
std::vector<Listed> ListPass::ReadList(const char* section, const char* what,
                                       std::vector<Listed>* unreadOut) {
    // This compares addresses, not text, so a caller must pass kReceivers itself; an equal string
    // from elsewhere would be taken for the manufacturers' section.
    const bool receivers = section == kReceivers;
    const qel::Field entryField =
        receivers ? qel::Field::ReceiverName : qel::Field::ManufacturerName;
    const qel::Field endField =
        receivers ? qel::Field::ReceiverListEnd : qel::Field::ManufacturerListEnd;
    std::vector<Listed> list;
    // Without a recorded end the stop lies one past the last list key, so no key up to
    // kLastListKey can count as being beyond the end.
    int stop = kLastListKey + 1;
    // Entries keep the order in which the loader read them. With names at keys 0 and 1 and the end
    // found at key 2, the list gets two entries and stop becomes 2.
    for (const ProfileRead& read : record_.Reads()) {
        if (read.field == entryField)
            list.push_back({std::atoi(read.key->c_str()), *read.value,
                            read.line ? read.line : LineOf(section, *read.key)});
        else if (read.field == endField)
            stop = std::atoi(read.key->c_str());
    }
    const Section* s = profile_.FindSection(section);
    if (s == nullptr) return list;

    // The keys of the section that no read took: past the list's end,
    // or keys the list never forms.
    std::vector<std::string> unread;
    int firstUnreadLine = 0;
    std::string firstUnreadKey;
    // The entry must be taken by reference: the test below compares its address with the one
    // FindEntry returns, and a copy would never match.
    for (const Entry& e : s->entries) {
        // Duplicates and lines without '=' are reported already.
        if (profile_.FindEntry(s->name, e.name) != &e || !e.hasValue ||
            record_.LineRead(e.line))
            continue;
        const std::string key(e.name);
        int index = ListIndex(e.name);
        // With keys 0, 1, 3 and 4 the loader stops at 2, so 3 and 4 are lost entries and come
        // here. A key that is not past the stop goes to the other branch, where the message
        // depends on whether it is all digits.
        if (index > stop) {
            std::string value = Read(section, key, ".");
            if (!value.empty() && value[0] == '.') continue;  // an end mark of its own
            unread.push_back(key + "=" + value);
            unreadOut->push_back({index, value, e.line});
            if (firstUnreadLine == 0 || e.line < firstUnreadLine)
                firstUnreadLine = e.line, firstUnreadKey = key;
        } else {
            std::string why =
                AllDigits(e.name)
                    ? "list keys are 0, 1, 2 ... up to 32767, written without leading zeros"
                    : "[" + std::string(section) + "] holds only the list keys 0, 1, 2 ...";
            // The home key stands in [Manufacturers] beside the list keys, so the message must
            // name it as allowed there.
            if (!receivers) why += " and " + std::string(kHomeKey);
            Add(e.line, section, key, FindingKind::UnusedKey,
                Quoted(key) + " is never read: " + why,
                "renumber it as the next list key or delete it");
        }
    }
    if (!unread.empty()) {
        const std::string stopKey = std::to_string(stop);
        const Entry* stopEntry = Find(section, stopKey);
        if (stopEntry != nullptr && !stopEntry->hasValue)
            stopEntry = nullptr;  // reads as missing
        std::string why = stopEntry ? "its value starts with '.', the end mark"
                                    : "there is no key " + stopKey;
        // A stop key that exists is itself the cause and gets the finding. When it is missing
        // there is no line to point at, so the finding goes to the unread entry that stands first
        // in the file, whatever its number.
        int line = stopEntry ? stopEntry->line : firstUnreadLine;
        Add(line, section, stopEntry ? stopKey : firstUnreadKey, FindingKind::ListCut,
            "the " + std::string(what) + " list ends at key " + stopKey + " (" + why +
                "), so " + Plural(unread.size(), "entry is", "entries are") +
                " never read: " + NameList(unread),
            stopEntry ? "give key " + stopKey +
                            " a name that does not start with '.', or delete it and renumber "
                            "the keys after it"
                      : "number the entries 0, 1, 2 ... without a gap");
    } else if (list.empty()) {
        // Key 0 is missing, or its value starts with the end mark.
        const Entry* zero = Find(section, "0");
        if (zero != nullptr && !zero->hasValue) zero = nullptr;  // reads as missing
        // This is reached only when no entry was lost; otherwise the cut list is reported instead.
        // Without a usable key 0 the finding points at the section header and carries no key.
        Add(zero ? zero->line : s->line, section, zero ? "0" : "", FindingKind::EmptyList,
            (zero ? "key 0, " + Quoted(Read(section, "0", ".")) +
                        ", starts with '.', the end mark, so the list ends before its first "
                        "entry"
                  : "[" + std::string(section) + "] has no key 0") +
                ", and the catalogue has no " + what + "s",
            zero ? "give key 0 a name that does not start with '.'"
                 : "list the " + std::string(what) + "s as 0=<name>, 1=<name>, ...");
    }
    // An empty value does not end the list. With 0= and 1=Name, entry 0 has an empty name and the
    // second entry keeps index 1.
    for (const Listed& l : list)
        if (l.value.empty())
            Add(l.line, section, std::to_string(l.index), FindingKind::EmptyName,
                "an empty value still makes an entry: a " + std::string(what) +
                    " with an empty name",
                "write the " + std::string(what) +
                    "'s name, or delete the key and renumber the keys after it");
    return list;
}

void ListPass::LoadManufacturers() {
    const Section* s = profile_.FindSection(kManufacturers);
    if (s == nullptr && !NamesEqual(hidden_, kManufacturers)) {
        Add(0, kManufacturers, "", FindingKind::MissingSection,
            "there is no [Manufacturers] section, so the catalogue has no manufacturers: every "
            "receiver gets manufacturer id 0, the home manufacturer id is 1, so no receiver "
            "is a home receiver, and qel_Initialize "
            "reports 1",
            "add [Manufacturers] with Corvane=<home id> and 0=<name>, 1=<name>, ...");
    }
    // The home id is taken even when the section is missing, since the receivers' pass reads home_
    // too. The 1 given to CheckInteger is the value for an absent key.
    home_ = record_.Home();
    CheckInteger(kManufacturers, kHomeKey, 1, home_);
    const qel::ManufacturerNode* node = record_.Manufacturers();
    // The list and the loader's nodes are walked in step, so the chain must hold one node for each
    // listed entry, in the same order.
    for (const Listed& l : manufacturerList_) {
        Manufacturer m{l, FieldText(node->entry.name), node->key};
        node = node->next;
        const std::string key = std::to_string(l.index);
        // The key's length decides first, not that of the written name. A name of 22 characters
        // whose key has only 18 can still be linked and is reported below as merely cut.
        if (m.key.size() == kNameWidth) {
            Add(l.line, kManufacturers, key, FindingKind::ManufacturerName,
                "the name's key " + Quoted(m.key) +
                    " has 20 characters and a manufacturer search keeps "
                    "at most 19, so no receiver is ever linked to it and it is never found by "
                    "name",
                "shorten the name to at most 19 characters, blanks not counted");
        } else if (l.value.size() > kNameWidth) {
            Add(l.line, kManufacturers, key, FindingKind::ManufacturerName,
                "the name is cut to its first 20 characters, " + Quoted(m.name),
                "shorten the name to at most 19 characters");
        }
        // The size before the push is the position this entry is about to take, so this must run
        // before push_back. An insertion that fails leaves the earlier entry in the map, and that
        // is the one a link finds.
        const auto first = manufacturerByKey_.emplace(Folded(m.key), manufacturers_.size());
        if (!first.second) {
            const Manufacturer& earlier = manufacturers_[first.first->second];
            Add(l.line, kManufacturers, key, FindingKind::ShadowedManufacturer,
                "entry " + std::to_string(earlier.listed.index) + ", " + Quoted(earlier.name) +
                    ", has the same name, and receivers are linked to it, never to this one",
                "give each manufacturer one entry");
        }
        // Shadowed entries are kept too: LinkManufacturer uses a manufacturer id as a position in
        // this vector, so leaving one out would shift all later ids.
        manufacturers_.push_back(std::move(m));
    }
    // Ids run from 0 to the size less one: with three manufacturers, 2 is accepted and 3 is
    // reported. An empty list is passed over because no id could be in range.
    if (!manufacturers_.empty() &&
        (home_ < 0 || home_ >= static_cast<int>(manufacturers_.size()))) {
        Add(LineOf(kManufacturers, kHomeKey), kManufacturers, kHomeKey,
            FindingKind::HomeManufacturer,
            "no manufacturer has id " + std::to_string(home_) +
                ", so no receiver counts as a home receiver: the old-id lookup and the home "
                "list find nothing",
            "set Corvane to the list key of the home manufacturer");
    }
}

}  // namespace qelvan::checker
