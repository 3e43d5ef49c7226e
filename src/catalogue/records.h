// The in-memory catalogue: receivers with their aliases, and manufacturers,
// each in a singly linked list in the order of the file's list keys.
#pragma once

#include "qelvan32.h"

namespace qel {

struct AliasNode {
    AliasEntry entry;
    char key[41];  // name key of the whole 40-byte entry.text
    AliasNode* next;
};

struct ReceiverRecord {
    ReceiverEntry entry;
    ExtendedObsParms extended;
    bool rowGiven[10];  // row r was read from the file, not left built in
    char nameKey[21];   // name key of the whole 20-byte entry.name
    // The aliases are those of an earlier receiver read from the same
    // section, which owns them: the same keys give the same aliases. (Here,
    // in what would be padding, so the record keeps its size.)
    bool sharesAliases;
    AliasNode* aliases; // in the order of their key numbers; owned unless sharesAliases
    BlueBookEntry blueBook;
    ReceiverRecord* next;
};

struct ManufacturerNode {
    ManufacturerEntry entry;
    char key[21];  // name key of the whole 20-byte entry.name
    ManufacturerNode* next;
};

struct LookupIndex;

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
};

// The library's catalogue, which the queries answer from.
extern Catalogue TheCatalogue;

// Its parts, by the names the white-box tests and the fuzzer read them.
extern ReceiverRecord*& ReceiverList;
extern ManufacturerNode*& ManufacturerList;
extern short& HomeManufacturerId;

// One zero-filled node from the heap, or null when none can be had.
ReceiverRecord* NewReceiverRecord();
AliasNode* NewAliasNode();
ManufacturerNode* NewManufacturerNode();

// Release every node of a list; the list is empty afterwards.
void FreeReceivers(ReceiverRecord*& list);
void FreeManufacturers(ManufacturerNode*& list);

// Test seam: the nth node allocation from now on fails (1 = the next one),
// and every later one succeeds again; 0 turns failures off. Returns how many
// node allocations were made since the last call.
long SetNodeAllocationFailure(long nth);

}  // namespace qel
