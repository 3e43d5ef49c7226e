// How the queries find the first receiver or manufacturer in list order that
// matches: through the catalogue's lookup index, built with its lists and
// read-only afterwards, or, when it has none, by walking the lists. Either
// way the answer is the one the walk gives; the index only makes it cost the
// same for a catalogue of 32768 receivers as for one of 256.
#pragma once

#include "catalogue/records.h"

namespace qel {

// The index over c's lists as they are now, or null on any failure
// (memory). c's lists must not change while the index lives.
LookupIndex* NewLookupIndex(const Catalogue& c) noexcept;
void DeleteLookupIndex(LookupIndex* index) noexcept;

// The first receiver of c with that id, or null.
const ReceiverRecord* FirstReceiverWithId(const Catalogue& c, short id) noexcept;
// The first receiver whose name key equals key (NamesEqual), or null.
const ReceiverRecord* FirstReceiverWithName(const Catalogue& c, const char* key) noexcept;
// The first receiver whose name key or any alias key equals key, or null.
const ReceiverRecord* FirstReceiverWithNameOrAlias(const Catalogue& c, const char* key) noexcept;
// The first receiver of the home manufacturer (manufacturerId equal to
// c.homeManufacturerId) with that old id and that L2 flag, or null.
const ReceiverRecord* FirstHomeReceiverWithOldId(const Catalogue& c, short oldId,
                                                 bool l2) noexcept;
// The first manufacturer of c with that id, or null.
const ManufacturerNode* FirstManufacturerWithId(const Catalogue& c, short id) noexcept;
// The first manufacturer whose key equals key (NamesEqual), or null.
const ManufacturerNode* FirstManufacturerWithName(const Catalogue& c, const char* key) noexcept;

// Test seams on TheCatalogue: build its index anew (any index it had is
// released first), release it, tell whether it has one, and make the next
// build fail half-way, as when memory runs out, so that it has none.
void BuildLookupIndex() noexcept;
void ReleaseLookupIndex() noexcept;
bool HasLookupIndex() noexcept;
void FailNextLookupIndexBuild() noexcept;

}  // namespace qel
