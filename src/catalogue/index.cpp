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
    // Every distinct name or alias key, with the first receiver that has it.
    std::vector<KeyRef> keys;
    OpenTable byKey;
};

namespace {

void Fill(LookupIndex& x, const Catalogue& c) {
    for (const ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) x.receivers.push_back(r);
    for (const ManufacturerNode* m = c.manufacturers; m != nullptr; m = m->next) {
        x.manufacturers.push_back(m);
    }
    const std::size_t n = x.receivers.size();
    std::size_t keyCount = n;
    for (const ReceiverRecord* r : x.receivers) {
        if (r->sharesAliases) continue;
        for (const AliasNode* a = r->aliases; a != nullptr; a = a->next) ++keyCount;
    }
    x.byId.Reserve(n);
    x.byName.Reserve(n);
    x.byOldId.Reserve(n);
    x.byKey.Reserve(keyCount);
    x.keys.reserve(keyCount);
    if (g_failNextBuild) {
        g_failNextBuild = false;
        throw std::bad_alloc();
    }
    x.manufacturerById.Reserve(x.manufacturers.size());
    x.manufacturerByName.Reserve(x.manufacturers.size());

    const auto& rs = x.receivers;
    for (std::uint32_t p = 0; p < n; ++p) {
        const ReceiverRecord& r = *rs[p];
        const short id = r.entry.id;
        x.byId.Insert(HashId(id), p, [&](std::uint32_t q) { return rs[q]->entry.id == id; });
        x.byName.Insert(HashKey(r.nameKey), p,
                        [&](std::uint32_t q) { return NamesEqual(rs[q]->nameKey, r.nameKey); });
        const OldId old = OldIdOf(r);
        x.byOldId.Insert(HashOldId(old), p, [&](std::uint32_t q) { return OldIdOf(*rs[q]) == old; });
        // The receiver's name first, then its aliases in order: the order in
        // which the walk compares them. Aliases shared with an earlier
        // receiver were entered with it and can never win here.
        auto enter = [&](const char* key) {
            const auto at = static_cast<std::uint32_t>(x.keys.size());
            if (x.byKey.Insert(HashKey(key), at,
                               [&](std::uint32_t k) { return NamesEqual(x.keys[k].key, key); })) {
                x.keys.push_back(KeyRef{key, p});
            }
        };
        enter(r.nameKey);
        if (r.sharesAliases) continue;
        for (const AliasNode* a = r.aliases; a != nullptr; a = a->next) enter(a->key);
    }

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
        if (NamesEqual(a->key, key)) return true;
    }
    return false;
}

// The element of list at position p, or null for OpenTable::kNone.
template <class T>
const T* At(const std::vector<const T*>& list, std::uint32_t p) {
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
    if (const LookupIndex* x = c.index) {
        const auto& rs = x->receivers;
        return At(rs, x->byId.Find(HashId(id), [&](std::uint32_t q) { return rs[q]->entry.id == id; }));
    }
    for (const ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        if (r->entry.id == id) return r;
    }
    return nullptr;
}

const ReceiverRecord* FirstReceiverWithName(const Catalogue& c, const char* key) noexcept {
    if (const LookupIndex* x = c.index) {
        const auto& rs = x->receivers;
        return At(rs, x->byName.Find(HashKey(key), [&](std::uint32_t q) {
            return NamesEqual(rs[q]->nameKey, key);
        }));
    }
    for (const ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        if (NamesEqual(r->nameKey, key)) return r;
    }
    return nullptr;
}

const ReceiverRecord* FirstReceiverWithNameOrAlias(const Catalogue& c, const char* key) noexcept {
    if (const LookupIndex* x = c.index) {
        const std::uint32_t k = x->byKey.Find(
            HashKey(key), [&](std::uint32_t q) { return NamesEqual(x->keys[q].key, key); });
        return k == OpenTable::kNone ? nullptr : x->receivers[x->keys[k].receiver];
    }
    for (const ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        if (NamesEqual(r->nameKey, key) || HasAlias(*r, key)) return r;
    }
    return nullptr;
}

const ReceiverRecord* FirstHomeReceiverWithOldId(const Catalogue& c, short oldId,
                                                 bool l2) noexcept {
    const OldId wanted{c.homeManufacturerId, oldId, l2};
    if (const LookupIndex* x = c.index) {
        const auto& rs = x->receivers;
        return At(rs, x->byOldId.Find(HashOldId(wanted), [&](std::uint32_t q) {
            return OldIdOf(*rs[q]) == wanted;
        }));
    }
    for (const ReceiverRecord* r = c.receivers; r != nullptr; r = r->next) {
        if (OldIdOf(*r) == wanted) return r;
    }
    return nullptr;
}

const ManufacturerNode* FirstManufacturerWithId(const Catalogue& c, short id) noexcept {
    if (const LookupIndex* x = c.index) {
        const auto& ms = x->manufacturers;
        return At(ms, x->manufacturerById.Find(
                          HashId(id), [&](std::uint32_t q) { return ms[q]->entry.id == id; }));
    }
    for (const ManufacturerNode* m = c.manufacturers; m != nullptr; m = m->next) {
        if (m->entry.id == id) return m;
    }
    return nullptr;
}

const ManufacturerNode* FirstManufacturerWithName(const Catalogue& c, const char* key) noexcept {
    if (const LookupIndex* x = c.index) {
        const auto& ms = x->manufacturers;
        return At(ms, x->manufacturerByName.Find(
                          HashKey(key), [&](std::uint32_t q) { return NamesEqual(ms[q]->key, key); }));
    }
    return FindManufacturerByKey(c.manufacturers, key);
}

}  // namespace qel
