// The in-memory catalogue: receivers with their aliases, and manufacturers,
// each in a singly linked list in the order of the file's list keys.
#pragma once

#include "qelvan32.h"

#include <cstddef>

namespace qel {

struct AliasNode {
    AliasEntry entry;
    // Whether the name key of the whole 40-byte entry.text is a copy kept
    // right after the node (NewAliasKey) rather than the text itself, which
    // it is when the text is terminated and has no whitespace. A flag, not
    // a pointer: 56 bytes a node instead of 64.
    bool keyFollows;
    AliasNode* next;
    const char* key() const {
        return keyFollows ? reinterpret_cast<const char*>(this) + sizeof(AliasNode) : entry.text;
    }
};

// A receiver as read. Of its ten extended rows it holds only those its own
// section gives; the others are the catalogue's rows of "Unknown" or the
// built-in ones, and ExtendedRows (loader.h) puts the ten together.
struct ReceiverRecord {
    ReceiverEntry entry;
    BlueBookEntry blueBook;
    char nameKey[21];   // name key of the whole 20-byte entry.name
    // The aliases are those of an earlier receiver read from the same
    // section, which owns them: the same keys give the same aliases.
    bool sharesAliases;
    unsigned short ownRows;  // bit r: row r was read from the receiver's own section
    AliasNode* aliases;      // in the order of their key numbers; owned unless sharesAliases
    // The rows of ownRows in row order, 4 values each, from the receiver
    // nodes' pool (possibly those of an earlier receiver of the same
    // section, when they are the same); null when ownRows is 0.
    const double (*rows)[4];
    ReceiverRecord* next;
};

struct ManufacturerNode {
    ManufacturerEntry entry;
    char key[21];  // name key of the whole 20-byte entry.name
    ManufacturerNode* next;
};

struct LookupIndex;

// The memory a list's nodes are carved from, in turn, out of zero-filled
// blocks: a catalogue costs a few hundred allocations and no heap overhead
// per node, and a list's nodes are released all at once with their blocks.
// Blocks double from 4 KB to 256 KB, so a small catalogue stays small and
// a large one wastes at most one block's tail.
class NodePool {
public:
    // size bytes aligned to align (a power of two up to that of
    // std::max_align_t), zero-filled; null when no block can be had. With
    // `room`, the block keeps that many bytes free right after them, so that
    // the next Take of at most room bytes with alignment 1 lands there.
    void* Take(std::size_t size, std::size_t align, std::size_t room = 0);
    // Frees every block.
    void Release();

private:
    struct Block;
    Block* head_ = nullptr;     // the newest block, which links the older ones
    std::size_t used_ = 0;      // bytes of it in use
    std::size_t capacity_ = 0;  // its size
};

// What one load builds: both lists, the home manufacturer's id and the
// lookup index over the lists. A load builds it whole; afterwards it is only
// read, until it is released.
struct Catalogue {
    ReceiverRecord* receivers = nullptr;        // owned, with their aliases
    ManufacturerNode* manufacturers = nullptr;  // owned
    short homeManufacturerId = 1;
    // Built over these lists after they are complete and released before
    // them; null when it could not be built, and the queries then walk.
    LookupIndex* index = nullptr;
    // Where the nodes of each list come from.
    NodePool receiverNodes;      // receivers, their rows, aliases and alias keys
    NodePool manufacturerNodes;
    // The rows of section "Unknown" (bit r of unknownRows: row r is given
    // there), for every receiver whose own section lacks them. A load reads
    // a row there only when a receiver lacks it; the others stay clear.
    unsigned short unknownRows = 0;
    double unknownRowValues[10][4] = {};
};

// The library's catalogue, which the queries answer from.
extern Catalogue TheCatalogue;

// Its parts, by the names the white-box tests and the fuzzer read them.
extern ReceiverRecord*& ReceiverList;
extern ManufacturerNode*& ManufacturerList;
extern short& HomeManufacturerId;

// One zero-filled node for a list of c, or null when none can be had.
ReceiverRecord* NewReceiverRecord(Catalogue& c);
// An alias node keeps room for its key's copy right after it.
AliasNode* NewAliasNode(Catalogue& c);
// Room for count rows of 4 values kept with c's receivers (zero-filled), or
// null; one node allocation.
double (*NewRows(Catalogue& c, int count))[4];
ManufacturerNode* NewManufacturerNode(Catalogue& c);
// Gives the node, its entry.text read, its name key (node.key()): the text
// itself, or a copy in the room kept after the node; false when there is
// no room, and the alias is lost.
bool NewAliasKey(Catalogue& c, AliasNode& node);

// Release every node of a list of c; the list is empty afterwards.
void FreeReceivers(Catalogue& c);
void FreeManufacturers(Catalogue& c);

// Test seam: the nth node allocation from now on fails (1 = the next one),
// and every later one succeeds again; 0 turns failures off. Returns how many
// node allocations were made since the last call.
long SetNodeAllocationFailure(long nth);

}  // namespace qel
