// Building and releasing a catalogue (records.h holds what it is made of).
#pragma once

#include "catalogue/records.h"
#include "platform/platform.h"

namespace qel {

// Builds the empty catalogue c from the file at path: the receivers, the
// manufacturers, the links between them, then the lookup index. An empty
// path names no file and gives the catalogue of a missing one. Whatever
// goes wrong (memory) leaves c as for a missing file; nothing is thrown.
void BuildCatalogue(Catalogue& c, platform::Module module, const char* path) noexcept;

// Empties c: the index, then the receivers, then the manufacturers. The
// home manufacturer's id stays until the next build sets it.
void ReleaseCatalogue(Catalogue& c) noexcept;

}  // namespace qel
