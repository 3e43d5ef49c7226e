/*
 * Hands out the catalogue's zero-filled records from one memory pool per list and drops a list's
 * records all together. The node functions pass through one counted allocation step that can be
 * made to fail, then into a pool that moves an offset through its newest block. An alias needs two
 * calls in order: its node first, then, once its text is read, its key, with no other take from
 * the receiver pool between them.
 */
#include "catalogue/records.h"

#include "catalogue/names.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qel {

Catalogue TheCatalogue;

ReceiverRecord*& ReceiverList = TheCatalogue.receivers;
ManufacturerNode*& ManufacturerList = TheCatalogue.manufacturers;
short& HomeManufacturerId = TheCatalogue.homeManufacturerId;

namespace {

long g_failAt = 0;       // 0: never fail
long g_allocations = 0;  // node allocations since the seam was last set

// One zero-filled node of size bytes, or null: a node allocation.
void* Allocate(NodePool& pool, std::size_t size, std::size_t align, std::size_t room = 0) {
    ++g_allocations;
    if (g_failAt != 0 && g_allocations == g_failAt) return nullptr;
    return pool.Take(size, align, room);
}

// One zero-filled node (every byte the loader skips reads 0), or null.
template <class Node>
Node* AllocateNode(NodePool& pool, std::size_t room = 0) {
    return static_cast<Node*>(Allocate(pool, sizeof(Node), alignof(Node), room));
}

}  // namespace

struct alignas(std::max_align_t) NodePool::Block {
    Block* next;
};

void* NodePool::Take(std::size_t size, std::size_t align, std::size_t room) {
    constexpr std::size_t kFirstBlock = 4096;
    constexpr std::size_t kLastBlock = 256 * 1024;
    // Rounds the offset up to a multiple of align: 61 with align 8 gives 68 & ~7 = 64.
    std::size_t at = (used_ + align - 1) & ~(align - 1);
    // The room is checked but not added to used_, so the next Take can claim it; if unclaimed, it
    // serves later nodes.
    if (head_ == nullptr || at + size + room > capacity_) {
        std::size_t capacity = head_ == nullptr ? kFirstBlock : capacity_ * 2;
        if (capacity > kLastBlock) capacity = kLastBlock;
        if (capacity < sizeof(Block) + size + room) capacity = sizeof(Block) + size + room;
        auto* block = static_cast<Block*>(std::calloc(1, capacity));
        // Returning before head_ and capacity_ change keeps the pool usable after a failure.
        if (block == nullptr) return nullptr;
        block->next = head_;
        head_ = block;
        capacity_ = capacity;
        at = sizeof(Block);
    }
    used_ = at + size;
    return reinterpret_cast<char*>(head_) + at;
}

void NodePool::Release() {
    while (head_ != nullptr) {
        Block* block = head_;
        head_ = block->next;
        std::free(block);
    }
    used_ = capacity_ = 0;
}

long SetNodeAllocationFailure(long nth) {
    long made = g_allocations;
    g_allocations = 0;
    // Counting restarts at 0 above, so nth is relative to this call.
    g_failAt = nth < 0 ? 0 : nth;
    return made;
}

ReceiverRecord* NewReceiverRecord(Catalogue& c) {
    return AllocateNode<ReceiverRecord>(c.receiverNodes);
}

AliasNode* NewAliasNode(Catalogue& c) {
    return AllocateNode<AliasNode>(c.receiverNodes, sizeof AliasEntry::text + 1);
}

double (*NewRows(Catalogue& c, int count))[4] {
    using Row = double[4];
    return static_cast<Row*>(
        Allocate(c.receiverNodes, sizeof(Row) * static_cast<std::size_t>(count), alignof(Row)));
}

ManufacturerNode* NewManufacturerNode(Catalogue& c) {
    return AllocateNode<ManufacturerNode>(c.manufacturerNodes);
}

bool NewAliasKey(Catalogue& c, AliasNode& node) {
    constexpr std::size_t width = sizeof node.entry.text;
    const char* field = node.entry.text;
    std::size_t n = 0;
    bool blank = false;
    for (; n < width && field[n] != '\0'; ++n) {
        blank = blank || IsNameBlank(static_cast<unsigned char>(field[n]));
    }
    // A text filling all 40 bytes has no terminator and needs a copy even without blanks; n + 1 is
    // then 41, exactly the room kept.
    if (n < width && !blank) return true;
    // The room NewAliasNode kept: nothing is taken from the pool between.
    char* key = static_cast<char*>(c.receiverNodes.Take(n + 1, 1));
    // key() computes this address instead of storing it, so a copy anywhere else could not be
    // found.
    if (key != reinterpret_cast<char*>(&node) + sizeof(AliasNode)) return false;
    MakeFieldKey(field, width, key);
    node.keyFollows = true;
    return true;
}

void FreeReceivers(Catalogue& c) {
    c.receivers = nullptr;
    // Clearing the bits is enough: unknownRowValues keeps its old numbers, which count only where
    // a bit is set.
    c.unknownRows = 0;
    c.receiverNodes.Release();
}

void FreeManufacturers(Catalogue& c) {
    c.manufacturers = nullptr;
    c.manufacturerNodes.Release();
}

}  // namespace qel
