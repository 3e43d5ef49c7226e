// Lookup index over the loaded catalogue, built once per load and read-only
// afterwards. It only speeds lookups up: every answer stays the one the walk
// of the receiver list in list order gives.
#pragma once

namespace qel {

// Builds the index over ReceiverList; on any failure (memory) the index is
// left empty and lookups walk the lists.
void BuildLookupIndex() noexcept;
// Drops the index; called before the lists are freed.
void ReleaseLookupIndex() noexcept;

}  // namespace qel
