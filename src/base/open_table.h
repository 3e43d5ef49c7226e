// An open-addressing hash table (linear probing) from a hash to a position
// in a list the caller keeps; it stores no keys, only the hash and the
// position, and asks the caller to compare. Filled in list order, and an
// entry whose key is already present is not entered again, so every key
// leads to the first position that has it: the answer a walk of the list
// gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel {

class OpenTable {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Empties the table and sizes it for count entries, at most two thirds
    // full: a list of just over a power of two does not take twice the
    // slots. May throw std::bad_alloc.
    void Reserve(std::size_t count) {
        std::size_t capacity = 8;
        while (capacity * 2 < count * 3) capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
    }

    // Enters position under hash unless same(p) holds for a position p
    // already entered under the same hash; returns whether it was entered.
    // The table must have been reserved for every entry made.
    template <class Same>
    bool Insert(std::uint32_t hash, std::uint32_t position, const Same& same) noexcept {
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

    // A position to enter and its hash.
    struct Pending {
        std::uint32_t hash;
        std::uint32_t position;
    };

    // Enters each of items as Insert does, with the same answers, where
    // same(p, q) tells whether positions p and q have the same key: the
    // items whose slots lie near each other are entered together, so that
    // the table's memory is met in order, and items of one hash keep their
    // order. scratch is working memory. May throw std::bad_alloc.
    template <class Same>
    void InsertGrouped(const std::vector<Pending>& items, std::vector<Pending>& scratch,
                       const Same& same) {
        InsertGrouped(items, scratch, same, [](std::uint32_t) {});
    }
    // The same, calling entered(position) for each item entered.
    template <class Same, class Entered>
    void InsertGrouped(const std::vector<Pending>& items, std::vector<Pending>& scratch,
                       const Same& same, const Entered& entered) {
        constexpr unsigned kGroupBits = 10;  // 1024 slots, 8 KB
        const std::size_t groups = (mask_ + 1) >> kGroupBits;
        if (groups <= 1) {
            for (const Pending& item : items) {
                if (Enter(item, same)) entered(item.position);
            }
            return;
        }
        std::vector<std::uint32_t> starts(groups + 1, 0);
        for (const Pending& item : items) ++starts[((item.hash & mask_) >> kGroupBits) + 1];
        for (std::size_t g = 1; g <= groups; ++g) starts[g] += starts[g - 1];
        scratch.resize(items.size());
        for (const Pending& item : items) scratch[starts[(item.hash & mask_) >> kGroupBits]++] = item;
        for (const Pending& item : scratch) {
            if (Enter(item, same)) entered(item.position);
        }
    }

    // The position p entered under hash for which match(p) holds, or kNone;
    // kNone too when the table was never reserved.
    template <class Match>
    std::uint32_t Find(std::uint32_t hash, const Match& match) const noexcept {
        if (slots_.empty()) return kNone;
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.position == 0) return kNone;
            if (slot.hash == hash && match(slot.position - 1)) return slot.position - 1;
        }
    }

private:
    template <class Same>
    bool Enter(const Pending& item, const Same& same) noexcept {
        return Insert(item.hash, item.position,
                      [&](std::uint32_t q) { return same(q, item.position); });
    }

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = 0;  // position + 1; 0 marks a free slot
    };
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace qel
