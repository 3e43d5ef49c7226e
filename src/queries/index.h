// How the queries find the first receiver or manufacturer in list order that
// matches: through a lookup index built once per load and read-only
// afterwards, or, when there is none, by walking the list. Either way the
// answer is the one the walk gives; the index only makes it cost the same
// for a catalogue of 32768 receivers as for one of 256.
#pragma once

#include "catalogue/records.h"

namespace qel {

// Builds the index over ReceiverList and ManufacturerList as they are now;
// on any failure (memory) the index is left empty and lookups walk the
// lists. Called after each load.
void BuildLookupIndex() noexcept;
// Drops the index; called before the lists are freed.
void ReleaseLookupIndex() noexcept;
bool HasLookupIndex() noexcept;

// Test seam: the next BuildLookupIndex fails half-way, as when memory runs
// out, and leaves no index.
void FailNextLookupIndexBuild() noexcept;

// The first receiver with that id, or null.
const ReceiverRecord* FirstReceiverWithId(short id) noexcept;
// The first receiver whose name key equals key (NamesEqual), or null.
const ReceiverRecord* FirstReceiverWithName(const char* key) noexcept;
// The first receiver whose name key or any alias key equals key, or null.
const ReceiverRecord* FirstReceiverWithNameOrAlias(const char* key) noexcept;
// The first receiver of the home manufacturer (manufacturerId equal to
// HomeManufacturerId) with that old id and that L2 flag, or null.
const ReceiverRecord* FirstHomeReceiverWithOldId(short oldId, bool l2) noexcept;
// The first manufacturer with that id, or null.
const ManufacturerNode* FirstManufacturerWithId(short id) noexcept;
// The first manufacturer whose key equals key (NamesEqual), or null.
const ManufacturerNode* FirstManufacturerWithName(const char* key) noexcept;

}  // namespace qel
