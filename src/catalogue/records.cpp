#include "catalogue/records.h"

#include <cstdlib>

namespace qel {

Catalogue TheCatalogue;

ReceiverRecord*& ReceiverList = TheCatalogue.receivers;
ManufacturerNode*& ManufacturerList = TheCatalogue.manufacturers;
short& HomeManufacturerId = TheCatalogue.homeManufacturerId;

namespace {

long g_failAt = 0;       // 0: never fail
long g_allocations = 0;  // node allocations since the seam was last set

void* AllocateNode(std::size_t size) {
    ++g_allocations;
    if (g_failAt != 0 && g_allocations == g_failAt) return nullptr;
    return std::calloc(1, size);  // zero fill: every byte the loader skips reads 0
}

}  // namespace

long SetNodeAllocationFailure(long nth) {
    long made = g_allocations;
    g_allocations = 0;
    g_failAt = nth < 0 ? 0 : nth;
    return made;
}

ReceiverRecord* NewReceiverRecord() {
    return static_cast<ReceiverRecord*>(AllocateNode(sizeof(ReceiverRecord)));
}

AliasNode* NewAliasNode() { return static_cast<AliasNode*>(AllocateNode(sizeof(AliasNode))); }

ManufacturerNode* NewManufacturerNode() {
    return static_cast<ManufacturerNode*>(AllocateNode(sizeof(ManufacturerNode)));
}

void FreeReceivers(ReceiverRecord*& list) {
    while (list != nullptr) {
        ReceiverRecord* receiver = list;
        if (receiver->sharesAliases) receiver->aliases = nullptr;
        while (receiver->aliases != nullptr) {
            AliasNode* alias = receiver->aliases;
            receiver->aliases = alias->next;
            std::free(alias);
        }
        list = receiver->next;
        std::free(receiver);
    }
}

void FreeManufacturers(ManufacturerNode*& list) {
    while (list != nullptr) {
        ManufacturerNode* node = list;
        list = node->next;
        std::free(node);
    }
}

}  // namespace qel
