// The in-memory catalogue: receivers with their aliases, and manufacturers,
// each in a singly linked list in the order of the file's list keys.
#pragma once

#include "qelvan32.h"

#include <cstddef>

namespace qel {

struct AliasNode {
    AliasEntry entry;
    // Name key of the whole 40-byte entry.text, from NewFieldKey: the text
    // itself when it is terminated and has no whitespace, else a copy of
    // just its length.
    const char* key;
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

extern ReceiverRecord* ReceiverList;
extern ManufacturerNode* ManufacturerList;
extern short HomeManufacturerId;

// One zero-filled node from the heap, or null when none can be had.
ReceiverRecord* NewReceiverRecord();
AliasNode* NewAliasNode();
ManufacturerNode* NewManufacturerNode();
// The name key of an alias's text (width bytes), kept with the receivers;
// null when no memory is left for a copy.
const char* NewFieldKey(const char* field, std::size_t width);

// Release every node; the lists are empty afterwards.
void FreeReceivers();
void FreeManufacturers();

// Test seam: the nth node allocation from now on fails (1 = the next one),
// and every later one succeeds again; 0 turns failures off. Returns how many
// node allocations were made since the last call.
long SetNodeAllocationFailure(long nth);

}  // namespace qel
