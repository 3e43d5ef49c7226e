#include "catalogue/records.h"

#include "catalogue/names.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace qel {

ReceiverRecord* ReceiverList = nullptr;
ManufacturerNode* ManufacturerList = nullptr;
short HomeManufacturerId = 1;

namespace {

long g_failAt = 0;       // 0: never fail
long g_allocations = 0;  // node allocations since the seam was last set

// Nodes are carved in turn from zero-filled blocks, so a catalogue costs a
// few hundred allocations and no heap overhead per node; a list's nodes are
// released all at once with their blocks. Blocks double from 4 KB to 256 KB,
// so a small catalogue stays small and a large one wastes at most one
// block's tail.
class NodePool {
public:
    void* Take(std::size_t size, std::size_t align) {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (head_ == nullptr || at + size > capacity_) {
            std::size_t capacity = head_ == nullptr ? kFirstBlock : capacity_ * 2;
            if (capacity > kLastBlock) capacity = kLastBlock;
            if (capacity < sizeof(Block) + size) capacity = sizeof(Block) + size;
            auto* block = static_cast<Block*>(std::calloc(1, capacity));
            if (block == nullptr) return nullptr;
            block->next = head_;
            head_ = block;
            capacity_ = capacity;
            at = sizeof(Block);
        }
        used_ = at + size;
        return reinterpret_cast<char*>(head_) + at;
    }

    void Release() {
        while (head_ != nullptr) {
            Block* block = head_;
            head_ = block->next;
            std::free(block);
        }
        used_ = capacity_ = 0;
    }

private:
    static constexpr std::size_t kFirstBlock = 4096;
    static constexpr std::size_t kLastBlock = 256 * 1024;
    struct alignas(std::max_align_t) Block {
        Block* next;
    };
    Block* head_ = nullptr;
    std::size_t used_ = 0;      // bytes of the newest block in use
    std::size_t capacity_ = 0;  // its size
};

// Receivers with their aliases, and manufacturers: the two lists are
// released apart.
NodePool g_receiverNodes;
NodePool g_manufacturerNodes;

// One zero-filled node (every byte the loader skips reads 0), or null.
template <class Node>
Node* AllocateNode(NodePool& pool) {
    ++g_allocations;
    if (g_failAt != 0 && g_allocations == g_failAt) return nullptr;
    return static_cast<Node*>(pool.Take(sizeof(Node), alignof(Node)));
}

}  // namespace

long SetNodeAllocationFailure(long nth) {
    long made = g_allocations;
    g_allocations = 0;
    g_failAt = nth < 0 ? 0 : nth;
    return made;
}

ReceiverRecord* NewReceiverRecord() { return AllocateNode<ReceiverRecord>(g_receiverNodes); }

AliasNode* NewAliasNode() { return AllocateNode<AliasNode>(g_receiverNodes); }

ManufacturerNode* NewManufacturerNode() {
    return AllocateNode<ManufacturerNode>(g_manufacturerNodes);
}

const char* NewFieldKey(const char* field, std::size_t width) {
    std::size_t n = 0;
    bool blank = false;
    for (; n < width && field[n] != '\0'; ++n) blank = blank || IsNameBlank(static_cast<unsigned char>(field[n]));
    if (n < width && !blank) return field;
    char* key = static_cast<char*>(g_receiverNodes.Take(n + 1, 1));
    if (key != nullptr) MakeFieldKey(field, width, key);
    return key;
}

void FreeReceivers() {
    ReceiverList = nullptr;
    g_receiverNodes.Release();
}

void FreeManufacturers() {
    ManufacturerList = nullptr;
    g_manufacturerNodes.Release();
}

}  // namespace qel
