#include "catalogue/index.h"

#include "base/ascii.h"
#include "base/open_table.h"
#include "catalogue/names.h"

#include <cstdint>
#include <new>
#include <vector>

namespace qel {
namespace {

// The hash of a name key: equal under NamesEqual, equal hashes. Mixed,
// since the table uses the low bits, which FNV leaves weak for keys that
// differ only in their last bytes.
std::uint32_t HashKey(const char* key) { return MixHash(HashFolded(key)); }

std::uint32_t HashId(short id) { return MixHash(static_cast<unsigned short>(id)); }

// A receiver's maker, old id and L2 flag, which an old-id lookup matches.
struct OldId {
    short manufacturerId, oldId;
    bool l2;
    bool operator==(const OldId& o) const {
        return manufacturerId == o.manufacturerId && oldId == o.oldId && l2 == o.l2;
    }
};

OldId OldIdOf(const ReceiverRecord& r) {
    return OldId{r.entry.manufacturerId, r.entry.oldId, (r.entry.flags & QEL_FLAG_L2) != 0};
}

std::uint32_t HashOldId(const OldId& k) {
    const std::uint32_t bits = (static_cast<std::uint32_t>(static_cast<unsigned short>(k.oldId)) << 1) |
                               (k.l2 ? 1u : 0u);
    return MixHash(bits ^ MixHash(static_cast<unsigned short>(k.manufacturerId)));
}

// A name or alias key and the receiver it leads to.
struct KeyRef {
    const char* key;
    std::uint32_t receiver;
};

bool g_failNextBuild = false;

}  // namespace

// Every table leads from a hash to a position in receivers or manufacturers
// (for byKey: in keys), the first in list order that has the key. The old
// ids of every maker are entered, so that the table holds whatever the home
// manufacturer's id is.
struct LookupIndex {
    std::vector<const ReceiverRecord*> receivers;  // in list order
    std::vector<const ManufacturerNode*> manufacturers;
    OpenTable byId, byName, byOldId, manufacturerById, manufacturerByName;
    // Every name and alias key, receiver by receiver, name first, with its
    // receiver; byKey enters the first of each.
    std::vector<KeyRef> keys;
    OpenTable byKey;
};

namespace {

void Fill(LookupIndex& x, const Catalogue& c) {
    // One walk of the receiver list takes every hash, in list order, while
    // each record and its aliases are in cache; each table is then filled
    // from them in the order of its slots.
    std::vector<OpenTable::Pending> ids, names, olds, keys, scratch;
    for (const ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        const auto p = static_cast<std::uint32_t>(x.receivers.size());
        x.receivers.push_back(r);
        ids.push_back({HashId(r->entry.id), p});
        names.push_back({HashKey(r->nameKey), p});
        olds.push_back({HashOldId(OldIdOf(*r)), p});
        // The receiver's name first, then its aliases in order: the order in
        // which the walk compares them. Aliases shared with an earlier
        // receiver were entered with it and can never win here.
        keys.push_back({names.back().hash, static_cast<std::uint32_t>(x.keys.size())});
        x.keys.push_back(KeyRef{r->nameKey, p});
        if (r->sharesAliases) continue;
        for (const AliasNode* a = r->aliases; a != nullptr; a = a->next) {
            keys.push_back({HashKey(a->key()), static_cast<std::uint32_t>(x.keys.size())});
            x.keys.push_back(KeyRef{a->key(), p});
        }
    }
    for (const ManufacturerNode* m = c.manufacturers; m != nullptr; m = m->next) {
        x.manufacturers.push_back(m);
    }
    // The two lists the queries keep are held at their size.
    if (x.receivers.capacity() > x.receivers.size() + x.receivers.size() / 8) x.receivers.shrink_to_fit();
    if (x.keys.capacity() > x.keys.size() + x.keys.size() / 8) x.keys.shrink_to_fit();
    const std::size_t n = x.receivers.size();
    x.byId.Reserve(n);
    x.byName.Reserve(n);
    x.byOldId.Reserve(n);
    x.byKey.Reserve(x.keys.size());
    if (g_failNextBuild) {
        g_failNextBuild = false;
        throw std::bad_alloc();
    }
    x.manufacturerById.Reserve(x.manufacturers.size());
    x.manufacturerByName.Reserve(x.manufacturers.size());

    const auto& rs = x.receivers;
    x.byId.InsertGrouped(ids, scratch, [&](std::uint32_t p, std::uint32_t q) {
        return rs[p]->entry.id == rs[q]->entry.id;
    });
    x.byName.InsertGrouped(names, scratch, [&](std::uint32_t p, std::uint32_t q) {
        return NamesEqual(rs[p]->nameKey, rs[q]->nameKey);
    });
    x.byOldId.InsertGrouped(olds, scratch, [&](std::uint32_t p, std::uint32_t q) {
        return OldIdOf(*rs[p]) == OldIdOf(*rs[q]);
    });
    x.byKey.InsertGrouped(keys, scratch, [&](std::uint32_t p, std::uint32_t q) {
        return NamesEqual(x.keys[p].key, x.keys[q].key);
    });
    const auto& ms = x.manufacturers;
    for (std::uint32_t p = 0; p < ms.size(); ++p) {
        const ManufacturerNode& m = *ms[p];
        x.manufacturerById.Insert(HashId(m.entry.id), p,
                                  [&](std::uint32_t q) { return ms[q]->entry.id == m.entry.id; });
        x.manufacturerByName.Insert(HashKey(m.key), p,
                                    [&](std::uint32_t q) { return NamesEqual(ms[q]->key, m.key); });
    }
}

bool HasAlias(const ReceiverRecord& r, const char* key) {
    for (const AliasNode* a = r.aliases; a != nullptr; a = a->next) {
        if (NamesEqual(a->key(), key)) return true;
    }
    return false;
}

// The first node from head on for which match holds, or null: the walk.
template <class Node, class Match>
const Node* Walk(const Node* head, const Match& match) {
    for (const Node* n = head; n != nullptr; n = n->next) {
        if (match(*n)) return n;
    }
    return nullptr;
}

// The same answer through a table of the index over list.
template <class Node, class Match>
const Node* Look(const OpenTable& table, const std::vector<const Node*>& list, std::uint32_t hash,
                 const Match& match) {
    const std::uint32_t p = table.Find(hash, [&](std::uint32_t q) { return match(*list[q]); });
    return p == OpenTable::kNone ? nullptr : list[p];
}

}  // namespace

LookupIndex* NewLookupIndex(const Catalogue& c) noexcept {
    LookupIndex* x = new (std::nothrow) LookupIndex;
    if (x == nullptr) return nullptr;
    try {
        Fill(*x, c);
    } catch (...) {
        delete x;  // the queries walk
        return nullptr;
    }
    return x;
}

void DeleteLookupIndex(LookupIndex* index) noexcept { delete index; }

void BuildLookupIndex() noexcept {
    ReleaseLookupIndex();
    TheCatalogue.index = NewLookupIndex(TheCatalogue);
}

void ReleaseLookupIndex() noexcept {
    DeleteLookupIndex(TheCatalogue.index);
    TheCatalogue.index = nullptr;
}

bool HasLookupIndex() noexcept { return TheCatalogue.index != nullptr; }

void FailNextLookupIndexBuild() noexcept { g_failNextBuild = true; }

const ReceiverRecord* FirstReceiverWithId(const Catalogue& c, short id) noexcept {
    const auto match = [id](const ReceiverRecord& r) { return r.entry.id == id; };
    if (const LookupIndex* x = c.index) return Look(x->byId, x->receivers, HashId(id), match);
    return Walk(c.receivers, match);
}

const ReceiverRecord* FirstReceiverWithName(const Catalogue& c, const char* key) noexcept {
    const auto match = [key](const ReceiverRecord& r) { return NamesEqual(r.nameKey, key); };
    if (const LookupIndex* x = c.index) return Look(x->byName, x->receivers, HashKey(key), match);
    return Walk(c.receivers, match);
}

const ReceiverRecord* FirstReceiverWithNameOrAlias(const Catalogue& c, const char* key) noexcept {
    if (const LookupIndex* x = c.index) {
        const std::uint32_t k = x->byKey.Find(
            HashKey(key), [&](std::uint32_t q) { return NamesEqual(x->keys[q].key, key); });
        return k == OpenTable::kNone ? nullptr : x->receivers[x->keys[k].receiver];
    }
    return Walk(c.receivers, [key](const ReceiverRecord& r) {
        return NamesEqual(r.nameKey, key) || HasAlias(r, key);
    });
}

const ReceiverRecord* FirstHomeReceiverWithOldId(const Catalogue& c, short oldId,
                                                 bool l2) noexcept {
    const OldId wanted{c.homeManufacturerId, oldId, l2};
    const auto match = [&wanted](const ReceiverRecord& r) { return OldIdOf(r) == wanted; };
    if (const LookupIndex* x = c.index) {
        return Look(x->byOldId, x->receivers, HashOldId(wanted), match);
    }
    return Walk(c.receivers, match);
}

const ManufacturerNode* FirstManufacturerWithId(const Catalogue& c, short id) noexcept {
    const auto match = [id](const ManufacturerNode& m) { return m.entry.id == id; };
    if (const LookupIndex* x = c.index) {
        return Look(x->manufacturerById, x->manufacturers, HashId(id), match);
    }
    return Walk(c.manufacturers, match);
}

const ManufacturerNode* FirstManufacturerWithName(const Catalogue& c, const char* key) noexcept {
    if (const LookupIndex* x = c.index) {
        return Look(x->manufacturerByName, x->manufacturers, HashKey(key),
                    [key](const ManufacturerNode& m) { return NamesEqual(m.key, key); });
    }
    return FindManufacturerByKey(c.manufacturers, key);
}

}  // namespace qel
