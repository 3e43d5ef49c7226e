/*
 * Turns receiver types that the library does not find into advice, as text or JSON: add an alias
 * to a known receiver, or run commands that add a new one. A type first goes through
 * Resolutions::Get, which caches one Resolve per type; Resolve asks the library and then tries the
 * convincing rule on lists that KnownCatalogue reads on first use. The advice functions work on
 * those finished results. Both caches hold until Reset, so a changed catalogue shows only after
 * it.
 */
#include "rinex/advice.h"

#include "view/catalogue.h"
#include "view/nearest.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qelvan {

using json = nlohmann::ordered_json;

namespace {

// A word of a command line as a shell takes it back.
std::string ShellWord(const std::string& word) {
    // An empty word must be quoted or the shell would drop it, and all_of is true for an empty
    // range. strchr also finds the terminating zero, hence the test for c != 0.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (c != 0 && std::strchr("._/-:=+,@%", c) != nullptr);
    });
    if (plain) return word;
#ifdef _WIN32
    std::string quoted = "\"";
    for (char c : word) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
#else
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

std::string Qelvan(const std::string& dir) {
    return std::string("qelvan ") + (dir.empty() ? "" : "--dir " + ShellWord(dir) + " ");
}

// The commands that add the type as a new receiver: its maker is the listed
// manufacturer its first word names; when none is, the first word (as much
// of it as a manufacturer's name keeps) is added as one first.
struct AddCommands {
    std::string maker;  // "qelvan maker add ...", or empty when the maker is listed
    std::string add;
};

// The type must hold a character other than blank or tab, or substr throws; callers first turn
// away types that NoAliasReason rejects.
AddCommands AddCommandsFor(const std::string& type, const std::string& dir) {
    const std::size_t first = type.find_first_not_of(" \t");
    // For "  LEICA GR50" first is 2 and the next blank is at 7, so the word is 5 long. With no
    // blank after it, npos - first is still large enough to take the rest.
    const std::string word = type.substr(first, type.find_first_of(" \t", first) - first);
    ManufacturerEntry m;
    AddCommands c;
    std::string maker;
    if (qel_GetManufacturerEntryByName(word.c_str(), &m) == QEL_FOUND) {
        maker = ShellWord(FieldText(m.name));
    } else {
        // One byte of the name field is left for the terminating zero. The same cut word goes into
        // both commands, so the add names the maker just created.
        maker = ShellWord(word.substr(0, sizeof m.name - 1));
        c.maker = Qelvan(dir) + "maker add " + maker;
    }
    c.add = Qelvan(dir) + "add " + ShellWord(type.substr(first)) + " --manufacturer " + maker;
    return c;
}

json IdName(const ReceiverEntry& e) { return {{"id", e.id}, {"name", ToUtf8(Name(e))}}; }

}  // namespace

// The lock is held for the whole read, so threads that ask meanwhile wait and then share the
// result. If reading throws, loaded_ stays empty and the next call tries again.
const KnownCatalogue::Lists& KnownCatalogue::Load() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (loaded_) return *loaded_;
    Lists lists;
    lists.entries = Receivers(true, false);
    for (const ReceiverEntry& e : lists.entries) {
        KnownReceiver k{Name(e), {}, {}};
        ManufacturerEntry m;
        if (qel_GetManufacturerEntryByName(FieldText(e.manufacturer).c_str(), &m) == QEL_FOUND)
            k.manufacturer = FieldText(m.name);
        // A receiver sharing an earlier one's id shows that one's aliases.
        if (!EarlierWithSameId(e))
            for (const AliasEntry& a : Aliases(e.id)) k.aliases.push_back(FieldText(a.text));
        // One push per entry keeps known parallel to entries; Resolve relies on an index meaning
        // the same receiver in both.
        lists.known.push_back(std::move(k));
    }
    loaded_ = std::move(lists);
    return *loaded_;
}

Resolution Resolve(const std::string& type, KnownCatalogue& catalogue) {
    Resolution r;
    // Assigns only the base part, leaving convincing empty until a match is made.
    static_cast<TypeResolution&>(r) = ResolveType(type);
    if (r.Found() || SearchKey(type).empty()) return r;
    const std::vector<ReceiverEntry>& entries = catalogue.Entries();
    const LibraryLookup lookup = [&entries](const std::string& text) -> std::optional<std::size_t> {
        ReceiverEntry e;
        if (qel_GetReceiverEntryByNameOrAlias(text.c_str(), &e) == QEL_NOT_FOUND) return std::nullopt;
        // The whole record is compared, not just the id, since receivers may share an id.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (std::memcmp(&entries[i], &e, sizeof e) == 0) return i;
        return std::nullopt;
    };
    if (const std::optional<std::size_t> i = ConvincingMatch(type, catalogue.Known(), lookup))
        r.convincing = entries[*i];
    return r;
}

Resolution& Resolutions::Get(const std::string& type) {
    {  // Most calls find a type resolved before, and share the lock.
        const std::shared_lock<std::shared_mutex> shared(mutex_);
        // Failed slots are left to the locked path below, which rethrows.
        auto it = slots_.find(type);
        if (it != slots_.end() && it->second->ready && !it->second->failed) return it->second->resolution;
    }
    std::unique_lock<std::shared_mutex> lock(mutex_);
    // Looked up again because another thread may have added the slot between the two locks.
    auto it = slots_.find(type);
    if (it != slots_.end()) {
        Slot& slot = *it->second;
        // Waiting releases the lock, which the resolving thread needs to store its result. The
        // slot reference holds meanwhile, as inserting into the map does not move slots.
        ready_.wait(lock, [&slot] { return slot.ready; });
        if (slot.failed) std::rethrow_exception(slot.failed);
        return slot.resolution;
    }
    // The unready slot claims the type before the lock is released, so later callers wait instead
    // of resolving it again, while other types resolve in parallel.
    Slot& slot = *slots_.emplace(type, std::make_unique<Slot>()).first->second;
    lock.unlock();
    Resolution resolution;
    std::exception_ptr failed;
    try {
        resolution = Resolve(type, catalogue_);
    } catch (...) {
        // Caught so that the slot still becomes ready; otherwise threads waiting for this type
        // would never wake.
        failed = std::current_exception();
    }
    lock.lock();
    slot.resolution = std::move(resolution);
    slot.failed = failed;
    slot.ready = true;
    // One condition variable serves all slots, so everyone is woken and each waiter checks its own
    // slot.
    ready_.notify_all();
    if (failed) std::rethrow_exception(failed);
    return slot.resolution;
}

void Resolutions::Reset() {
    slots_.clear();
    catalogue_.Reset();
}

// Why no alias can be made of the type, or "".
std::string NoAliasReason(const std::string& type) {
    if (SearchKey(type).empty()) return "the type is blank, so no name or alias can match it";
    // The blank test must come first: with no character found, the index here would be npos.
    if (type[type.find_first_not_of(" \t")] == '.')
        return "an alias that starts with '.' is skipped, so this type cannot be one";
    return "";
}

std::vector<AliasGroup> AliasGroups(const std::vector<TypeReport>& types) {
    std::vector<AliasGroup> groups;
    for (const TypeReport& t : types) {
        const Resolution& r = *t.resolution;
        if (r.result != QEL_NOT_FOUND || !r.convincing || !NoAliasReason(t.type).empty()) continue;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const AliasGroup& a) {
            return std::memcmp(&a.receiver, &*r.convincing, sizeof a.receiver) == 0;
        });
        if (g == groups.end()) g = groups.insert(groups.end(), AliasGroup{*r.convincing, {}});
        const std::string alias = t.type.substr(t.type.find_first_not_of(" \t"));
        const bool held = std::any_of(g->aliases.begin(), g->aliases.end(), [&](const std::string& a) {
            // Distance 0 means equal keys, ignoring ASCII case: after "LEICA GR50", "leica gr50"
            // is not added, and the first spelling stays.
            return KeyDistance(SearchKey(a), SearchKey(alias)) == 0;
        });
        if (!held) g->aliases.push_back(alias);
    }
    return groups;
}

std::string AdviceText(const std::vector<TypeReport>& types, const std::string& dir) {
    std::string text;
    int count = 0;
    for (const TypeReport& t : types) {
        const Resolution& r = *t.resolution;
        if (r.result != QEL_NOT_FOUND) continue;
        ++count;
        text += "  " + Quoted(t.type) + " (" + std::to_string(t.files) + (t.files == 1 ? " file): " : " files): ");
        if (const std::string why = NoAliasReason(t.type); !why.empty()) {
            text += why + "\n";
        } else if (r.convincing) {
            text += "another spelling of " + std::to_string(r.convincing->id) + " " + Quoted(Name(*r.convincing)) +
                    ": add it as an alias of " + Quoted(Name(*r.convincing)) + "\n";
        } else {
            text += "no receiver of the catalogue is surely this one";
            if (!r.nearest.empty()) text += " (nearest: " + NearestText(r.nearest) + ")";
            const AddCommands c = AddCommandsFor(t.type, dir);
            text += c.maker.empty() ? "; add it as a new receiver:\n      " + c.add + "\n"
                                    : "; add its maker (here the type's first word), then it as a new receiver:\n      " +
                                          c.maker + "\n      " + c.add + "\n";
        }
    }
    if (count == 0) return "";
    // The heading goes in front only now, because the loop had to count the types first.
    text = "advice for the " + (count == 1 ? std::string("type") : std::to_string(count) + " types") +
           " not found:\n" + text;
    const std::vector<AliasGroup> groups = AliasGroups(types);
    for (const AliasGroup& g : groups) {
        // A negative aliasCount is taken as no aliases.
        const int have = std::max<int>(g.receiver.aliasCount, 0);
        text += "  to add " + (g.aliases.size() == 1 ? std::string("the alias") : std::string("the aliases")) +
                " of " + Quoted(Name(g.receiver)) + ", set these lines in its section of receiver.ini" +
                (have > 0 ? " (AliasN replaces the one there):\n" : ":\n");
        text += "      [" + Name(g.receiver) + "]\n      AliasN=" +
                std::to_string(have + static_cast<int>(g.aliases.size())) + "\n";
        // Aliases are numbered from 0, so new ones start at the present count: with 2 there and 2
        // new, AliasN becomes 4 and the lines are Alias2 and Alias3.
        for (std::size_t i = 0; i < g.aliases.size(); ++i)
            text += "      Alias" + std::to_string(have + static_cast<int>(i)) + "=" + g.aliases[i] + "\n";
    }
    if (!groups.empty()) text += "  (rinex --add-aliases with the same paths adds them in one edit)\n";
    return text;
}

json AdviceJson(const std::string& type, const Resolution& r, const std::string& dir) {
    if (!NoAliasReason(type).empty()) return nullptr;
    if (r.convincing) return {{"action", "alias"}, {"receiver", IdName(*r.convincing)}};
    const AddCommands c = AddCommandsFor(type, dir);
    json j = {{"action", "add"}, {"command", ToUtf8(c.add)}};
    // Present only when the maker is not listed; it has to run before command, which names that
    // maker.
    if (!c.maker.empty()) j["maker_command"] = ToUtf8(c.maker);
    return j;
}

}  // namespace qelvan
