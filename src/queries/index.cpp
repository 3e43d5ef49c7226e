#include "queries/index.h"

#include "catalogue/names.h"

#include <cstdint>
#include <new>
#include <vector>

namespace qel {
namespace {

// The finalizer of MurmurHash3: spreads small integers over all 32 bits.
std::uint32_t HashNumber(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

// FNV-1a over the bytes with ASCII letters folded, so that keys equal under
// NamesEqual hash alike; finalized, since the table uses the low bits and
// FNV leaves them weak for keys that differ only in their last bytes.
std::uint32_t HashKey(const char* key) {
    std::uint32_t h = 2166136261u;
    for (; *key != '\0'; ++key) {
        h ^= static_cast<unsigned char>(FoldCase(*key));
        h *= 16777619u;
    }
    return HashNumber(h);
}

std::uint32_t OldIdKey(short oldId, bool l2) {
    return (static_cast<std::uint32_t>(static_cast<unsigned short>(oldId)) << 1) | (l2 ? 1u : 0u);
}

bool HasL2(const ReceiverRecord& r) { return (r.entry.flags & QEL_FLAG_L2) != 0; }

// Open addressing with linear probing from a hash to a position in a list.
// Filled in list order, and a key already present is not entered again, so
// every key leads to the first position that has it.
class Table {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void Reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
    }

    // Enters position unless same(p) holds for a position p already
    // entered under the same hash; returns whether it was entered.
    template <class Same>
    bool Insert(std::uint32_t hash, std::uint32_t position, const Same& same) {
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.position == 0) {
                slot.hash = hash;
                slot.position = position + 1;
                return true;
            }
            if (slot.hash == hash && same(slot.position - 1)) return false;
        }
    }

    // The position p entered under hash for which match(p) holds, or kNone.
    template <class Match>
    std::uint32_t Find(std::uint32_t hash, const Match& match) const {
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.position == 0) return kNone;
            if (slot.hash == hash && match(slot.position - 1)) return slot.position - 1;
        }
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = 0;  // position + 1; 0 marks a free slot
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

// A name or alias key and the receiver it leads to.
struct KeyRef {
    const char* key;
    std::uint32_t receiver;
};

struct LookupIndex {
    // The lists the index was built over; a query whose lists differ walks.
    const ReceiverRecord* receiverHead = nullptr;
    const ManufacturerNode* manufacturerHead = nullptr;
    short home = 0;

    std::vector<const ReceiverRecord*> receivers;  // in list order
    std::vector<const ManufacturerNode*> manufacturers;
    Table byId, byName, byOldId, manufacturerById, manufacturerByName;
    // Every distinct name or alias key, with the first receiver that has it.
    std::vector<KeyRef> keys;
    Table byKey;
};

LookupIndex* g_index = nullptr;
bool g_failNextBuild = false;

void Fill(LookupIndex& x) {
    for (const ReceiverRecord* r = ReceiverList; r != nullptr; r = r->next) x.receivers.push_back(r);
    for (const ManufacturerNode* m = ManufacturerList; m != nullptr; m = m->next) {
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
        x.byId.Insert(HashNumber(static_cast<unsigned short>(id)), p,
                      [&](std::uint32_t q) { return rs[q]->entry.id == id; });
        const std::uint32_t nameHash = HashKey(r.nameKey);
        x.byName.Insert(nameHash, p,
                        [&](std::uint32_t q) { return NamesEqual(rs[q]->nameKey, r.nameKey); });
        if (r.entry.manufacturerId == x.home) {
            const std::uint32_t key = OldIdKey(r.entry.oldId, HasL2(r));
            x.byOldId.Insert(HashNumber(key), p, [&](std::uint32_t q) {
                return OldIdKey(rs[q]->entry.oldId, HasL2(*rs[q])) == key;
            });
        }
        // The receiver's name first, then its aliases in order: the order in
        // which the walk compares them. Aliases shared with an earlier
        // receiver were entered with it and can never win here.
        auto enter = [&](const char* key, std::uint32_t hash) {
            const auto at = static_cast<std::uint32_t>(x.keys.size());
            if (x.byKey.Insert(hash, at,
                               [&](std::uint32_t k) { return NamesEqual(x.keys[k].key, key); })) {
                x.keys.push_back(KeyRef{key, p});
            }
        };
        enter(r.nameKey, nameHash);
        if (r.sharesAliases) continue;
        for (const AliasNode* a = r.aliases; a != nullptr; a = a->next) {
            enter(a->key, HashKey(a->key));
        }
    }

    const auto& ms = x.manufacturers;
    for (std::uint32_t p = 0; p < ms.size(); ++p) {
        const ManufacturerNode& m = *ms[p];
        x.manufacturerById.Insert(HashNumber(static_cast<unsigned short>(m.entry.id)), p,
                                  [&](std::uint32_t q) { return ms[q]->entry.id == m.entry.id; });
        x.manufacturerByName.Insert(HashKey(m.key), p,
                                    [&](std::uint32_t q) { return NamesEqual(ms[q]->key, m.key); });
    }
}

// The index, when it was built over the lists now in place.
const LookupIndex* Current() {
    const LookupIndex* x = g_index;
    if (x == nullptr || x->receiverHead != ReceiverList || x->manufacturerHead != ManufacturerList ||
        x->home != HomeManufacturerId) {
        return nullptr;
    }
    return x;
}

bool HasAlias(const ReceiverRecord& r, const char* key) {
    for (const AliasNode* a = r.aliases; a != nullptr; a = a->next) {
        if (NamesEqual(a->key, key)) return true;
    }
    return false;
}

}  // namespace

void BuildLookupIndex() noexcept {
    ReleaseLookupIndex();
    LookupIndex* x = new (std::nothrow) LookupIndex;
    if (x == nullptr) return;
    try {
        x->receiverHead = ReceiverList;
        x->manufacturerHead = ManufacturerList;
        x->home = HomeManufacturerId;
        Fill(*x);
    } catch (...) {
        delete x;  // the queries walk
        return;
    }
    g_index = x;
}

void ReleaseLookupIndex() noexcept {
    delete g_index;
    g_index = nullptr;
}

bool HasLookupIndex() noexcept { return g_index != nullptr; }

void FailNextLookupIndexBuild() noexcept { g_failNextBuild = true; }

const ReceiverRecord* FirstReceiverWithId(short id) noexcept {
    if (const LookupIndex* x = Current()) {
        const auto& rs = x->receivers;
        const std::uint32_t p = x->byId.Find(HashNumber(static_cast<unsigned short>(id)),
                                             [&](std::uint32_t q) { return rs[q]->entry.id == id; });
        return p == Table::kNone ? nullptr : rs[p];
    }
    for (const ReceiverRecord* r = ReceiverList; r != nullptr; r = r->next) {
        if (r->entry.id == id) return r;
    }
    return nullptr;
}

const ReceiverRecord* FirstReceiverWithName(const char* key) noexcept {
    if (const LookupIndex* x = Current()) {
        const auto& rs = x->receivers;
        const std::uint32_t p = x->byName.Find(
            HashKey(key), [&](std::uint32_t q) { return NamesEqual(rs[q]->nameKey, key); });
        return p == Table::kNone ? nullptr : rs[p];
    }
    for (const ReceiverRecord* r = ReceiverList; r != nullptr; r = r->next) {
        if (NamesEqual(r->nameKey, key)) return r;
    }
    return nullptr;
}

const ReceiverRecord* FirstReceiverWithNameOrAlias(const char* key) noexcept {
    if (const LookupIndex* x = Current()) {
        const std::uint32_t k = x->byKey.Find(
            HashKey(key), [&](std::uint32_t q) { return NamesEqual(x->keys[q].key, key); });
        return k == Table::kNone ? nullptr : x->receivers[x->keys[k].receiver];
    }
    for (const ReceiverRecord* r = ReceiverList; r != nullptr; r = r->next) {
        if (NamesEqual(r->nameKey, key) || HasAlias(*r, key)) return r;
    }
    return nullptr;
}

const ReceiverRecord* FirstHomeReceiverWithOldId(short oldId, bool l2) noexcept {
    if (const LookupIndex* x = Current()) {
        const auto& rs = x->receivers;
        const std::uint32_t key = OldIdKey(oldId, l2);
        const std::uint32_t p = x->byOldId.Find(HashNumber(key), [&](std::uint32_t q) {
            return OldIdKey(rs[q]->entry.oldId, HasL2(*rs[q])) == key;
        });
        return p == Table::kNone ? nullptr : rs[p];
    }
    for (const ReceiverRecord* r = ReceiverList; r != nullptr; r = r->next) {
        if (r->entry.manufacturerId == HomeManufacturerId && r->entry.oldId == oldId &&
            HasL2(*r) == l2) {
            return r;
        }
    }
    return nullptr;
}

const ManufacturerNode* FirstManufacturerWithId(short id) noexcept {
    if (const LookupIndex* x = Current()) {
        const auto& ms = x->manufacturers;
        const std::uint32_t p = x->manufacturerById.Find(
            HashNumber(static_cast<unsigned short>(id)),
            [&](std::uint32_t q) { return ms[q]->entry.id == id; });
        return p == Table::kNone ? nullptr : ms[p];
    }
    for (const ManufacturerNode* m = ManufacturerList; m != nullptr; m = m->next) {
        if (m->entry.id == id) return m;
    }
    return nullptr;
}

const ManufacturerNode* FirstManufacturerWithName(const char* key) noexcept {
    if (const LookupIndex* x = Current()) {
        const auto& ms = x->manufacturers;
        const std::uint32_t p = x->manufacturerByName.Find(
            HashKey(key), [&](std::uint32_t q) { return NamesEqual(ms[q]->key, key); });
        return p == Table::kNone ? nullptr : ms[p];
    }
    return FindManufacturerByKey(key);
}

}  // namespace qel
